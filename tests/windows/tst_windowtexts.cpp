// SPDX-License-Identifier: GPL-3.0-or-later
#include "texts/HelpText.h"
#include "texts/VersionHistory.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <iterator>

using namespace ubrin;
using namespace Qt::StringLiterals;

namespace {

// Pins the shape of the help text and the version history without comparing every line: line
// counts, marker lines in order, line lengths and the sequence of versions. isIndentedHyphens()
// accepts only a line of at least one space and then exactly `count` hyphens. find() returns the
// next matching line, and the help test chains its calls so that each part must come after the one
// before.
bool isIndentedHyphens(const QString &line, int count)
{
    return QRegularExpression(u"^ +-{%1}$"_s.arg(count)).match(line).hasMatch();
}

/// Index of the first line from `from` on that matches, or -1.
int find(const QStringList &lines, int from, const std::function<bool(const QString &)> &match)
{
    // A start at or beyond the end skips the loop and gives -1, which the caller's `found > at`
    // rejects.
    for (int i = from; i < lines.size(); ++i) {
        if (match(lines[i])) {
            return i;
        }
    }
    return -1;
}

} // namespace

class TestWindowTexts : public QObject
{
    Q_OBJECT
private slots:
    void helpTextHasItsPartsInOrder();
    void helpLinesAreBrokenByHand();
    void versionHistoryHasOneBlockPerVersion();
};

void TestWindowTexts::helpTextHasItsPartsInOrder()
{
    const QStringList lines = helpTextLines();
    QCOMPARE(lines.size(), 56);
    QCOMPARE(lines[0], u" Ce chronomètre permet de tester ses reflex.  "_s);
    QVERIFY(!lines[1].isEmpty());
    // The second line holds spaces only. It differs from the truly empty line that one of the
    // parts below looks for.
    QVERIFY(lines[1].trimmed().isEmpty());

    // Each part is looked for after the one before it.
    const std::function<bool(const QString &)> parts[] = {
        [](const QString &line) { return isIndentedHyphens(line, 39); },
        [](const QString &line) { return line == u"- Fonctionnement :"_s; },
        [](const QString &line) { return line.isEmpty(); },
        [](const QString &line) { return isIndentedHyphens(line, 40); },
        [](const QString &line) { return line == u"- Menu Option:"_s; },
        [](const QString &line) { return line == u"- Menu Option/ Réduire fenêtre:"_s; },
        [](const QString &line) { return isIndentedHyphens(line, 30); },
        [](const QString &line) { return line == u"- Menu Records"_s; },
        [](const QString &line) { return line.startsWith(u"Mode :"); },
    };
    int at = 1;
    for (std::size_t part = 0; part < std::size(parts); ++part) {
        // Searching from `at + 1` keeps one line from serving as two parts: with the first
        // separator at index 2, the heading is looked for from index 3.
        const int found = find(lines, at + 1, parts[part]);
        QVERIFY2(found > at, qPrintable(u"part %1"_s.arg(part)));
        at = found;
    }
    // The loop would accept a later separator, so its exact place is fixed here.
    QCOMPARE(find(lines, 0, parts[0]), 2);
}

void TestWindowTexts::helpLinesAreBrokenByHand()
{
    const QStringList lines = helpTextLines();
    // The first line is skipped because it is 46 characters long, over the limit.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // A separator of 40 hyphens with its indent has at least 41 characters and would fail the
        // limit too.
        if (QRegularExpression(u"^ +-+$"_s).match(line).hasMatch()) {
            continue; // separators
        }
        QVERIFY2(line.size() <= 40, qPrintable(line));
    }
}

void TestWindowTexts::versionHistoryHasOneBlockPerVersion()
{
    const QStringList lines = versionHistoryLines();
    QCOMPARE(lines.size(), 47);
    QVERIFY(!lines[0].isEmpty());
    // The same line stands above and below the title line.
    QCOMPARE(lines[2], lines[0]);
    QVERIFY(!lines[1].isEmpty());
    QVERIFY(!lines.last().isEmpty());

    // Anchored at both ends, so a version mentioned within a note is not counted. One digit is
    // captured: "V1.03" gives 3.
    const QRegularExpression versionLine(
        u"^V1\\.0(\\d) du \\d\\d/\\d\\d/\\d{4} au \\d\\d/\\d\\d/\\d{4}$"_s);
    QList<int> versions;
    for (const QString &line : lines) {
        const auto match = versionLine.match(line);
        if (match.hasMatch()) {
            versions.append(match.captured(1).toInt());
        }
    }
    // A version that is missing, repeated or out of order changes this list.
    QCOMPARE(versions, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Full lines of notes, about 2300 characters with their line ends: short lines would leave
    // the scrolling box empty for a long part of each cycle.
    qsizetype characters = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each line end counts as two characters, which makes 94 of the total for 47 lines.
        characters += lines[i].size() + 2;
        // The three title lines, the last line, empty lines and version headings are no notes and
        // may be short; the upper limit of 110 holds for them as well.
        const bool note = i > 2 && i + 1 < lines.size() && !lines[i].isEmpty() &&
                          !versionLine.match(lines[i]).hasMatch();
        QVERIFY2(!note || lines[i].size() >= 45, qPrintable(lines[i]));
        QVERIFY2(lines[i].size() <= 110, qPrintable(lines[i]));
    }
    QVERIFY2(characters >= 2200 && characters <= 2400, qPrintable(QString::number(characters)));
}

QTEST_APPLESS_MAIN(TestWindowTexts)
#include "tst_windowtexts.moc"
