// SPDX-License-Identifier: GPL-3.0-or-later
#include "AttemptLine.h"
#include "AttemptLog.h"
#include "FileHelpers.h"
#include "HistoryExport.h"
#include "HistoryReader.h"
#include "HistoryRecorder.h"
#include "StatsReport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <latch>
#include <thread>

using namespace ubrin;
using namespace ubrin::history;

namespace {

// Checks the attempt history on real files: reading what other programs or versions wrote,
// appending and setting aside through AttemptLog and HistoryRecorder, and exporting a copy. Most
// tests put bytes or entries into attempts.csv, read them back with readHistory and compare the
// attempts, the skipped lines and sometimes the report made from them. Each run of a test has its
// own temporary directory, so no file passes from one to the next.
QByteArray readAll(const QString &path)
{
    return testing::fileContent(path);
}

// A failed QVERIFY leaves only this helper: the failure is recorded, but the calling test goes on
// to its next line.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QVERIFY(testing::writeFileContent(path, bytes));
}

// An attempt the given number of seconds after 07:00 at UTC+01:00, so entry(4) is written as
// 07:00:04.000+01:00. Different seconds keep the entries of a test apart.
AttemptEntry entry(qint64 second, double delayMs = 245.25, QByteArray session = {})
{
    return AttemptEntry{
        .when = QDateTime(QDate(2026, 12, 22), QTime(7, 0).addSecs(int(second)), QTimeZone(3600)),
        .outcome = Outcome::Reaction,
        .delayMs = delayMs,
        .mode = QStringLiteral("Rapide"),
        .maxWaitS = 12,
        .waitS = 6.5,
        .sound = QStringLiteral("PulseAudio"),
        .session = std::move(session),
    };
}

const QByteArray oldHeader = "when,outcome,delay_ms,mode,max_wait_s,wait_s,sound\n";
// Ends with its own line break, like the header, so that whole files can be put together by simple
// addition.
const QByteArray oldLine = "2026-12-22T07:01:02.345+01:00,reaction,245.250,Rapide,12,6.500,x\n";
const QByteArray bom = "\xef\xbb\xbf";

} // namespace

class HistoryEdgesTest : public QObject
{
    Q_OBJECT
private slots:
    void filesOthersWrite_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QList<double>>("delays");
        QTest::newRow("an older file, without the session column")
            << (oldHeader + oldLine + oldLine) << 2 << 0 << QList<double>{245.25, 245.25};
        QTest::newRow("a spreadsheet's byte-order mark before the header")
            << (bom + oldHeader + oldLine) << 1 << 0 << QList<double>{245.25};
        // The mark has to be removed before the line is parsed, or it would be taken as part of
        // the date; the columns are then read in their usual order.
        QTest::newRow("a byte-order mark and no header: the first attempt kept")
            << (bom + oldLine) << 1 << 0 << QList<double>{245.25};
        QTest::newRow("columns in another order, read by name")
            << QByteArray("sound,delay_ms,when,outcome,mode,wait_s,max_wait_s\n"
                          "x,300.000,2026-12-22T07:01:02.345+01:00,reaction,Rapide,6.500,12\n")
            << 1 << 0 << QList<double>{300.0};
        QTest::newRow("a later version's extra column, passed over")
            << QByteArray("when,outcome,delay_ms,mode,max_wait_s,wait_s,sound,session,hand\n"
                          "2026-12-22T07:01:02.345+01:00,reaction,310.000,Rapide,12,6.500,x,s,"
                          "gauche\n")
            << 1 << 0 << QList<double>{310.0};
        // Without delay_ms the reaction has no time, so its line is counted as skipped rather than
        // read with a made-up delay.
        QTest::newRow("a header without a column every line needs")
            << QByteArray("when,outcome,mode,max_wait_s,wait_s,sound\n"
                          "2026-12-22T07:01:02.345+01:00,reaction,Rapide,12,6.500,x\n")
            << 0 << 1 << QList<double>{};
        // Accepted delays lie strictly between 0 and 3600000 ms: both ends are refused and
        // 3599999.999 is kept. Each line is changed in a copy, because replace works in place and
        // oldLine is shared.
        QTest::newRow("delays no press can take are unreadable lines")
            << (oldHeader + QByteArray(oldLine).replace("245.250", "1e308") +
                QByteArray(oldLine).replace("245.250", "0") +
                QByteArray(oldLine).replace("245.250", "3600000") +
                QByteArray(oldLine).replace("245.250", "nan") +
                QByteArray(oldLine).replace("245.250", "3599999.999"))
            << 1 << 4 << QList<double>{3599999.999};
        QTest::newRow("a second header in the middle is no attempt and no fault")
            << (oldHeader + oldLine + oldHeader + oldLine) << 2 << 0
            << QList<double>{245.25, 245.25};
    }
    void filesOthersWrite()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, attempts);
        QFETCH(int, skipped);
        QFETCH(QList<double>, delays);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        writeAll(path, bytes);
        const History h = readHistory(path);
        QCOMPARE(int(h.attempts.size()), attempts);
        // Skipped lines are counted as well as the attempts, so that a line cannot vanish
        // unnoticed.
        QCOMPARE(int(h.skippedLines), skipped);
        QList<double> read;
        for (const Attempt &a : h.attempts) {
            read.append(a.delayMs);
        }
        QCOMPARE(read, delays);
    }

    void overlongLinesAreSkippedWithoutBeingHeld_data()
    {
        QTest::addColumn<bool>("atTheEnd");
        QTest::newRow("a line without an end, last") << true;
        QTest::newRow("an overlong line between two attempts") << false;
    }
    void overlongLinesAreSkippedWithoutBeingHeld()
    {
        QFETCH(bool, atTheEnd);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        // More than three mebibytes without a line break, far longer than any line the program
        // writes.
        const QByteArray junk(3 * 1024 * 1024 + 17, 'x');
        // In the middle, a line break ends the junk and a good line follows, which checks that
        // reading picks up again at the next line. At the end, the file stops within the junk.
        writeAll(path, oldHeader + oldLine + junk +
                           (atTheEnd ? QByteArray() : QByteArray("\n") + oldLine));
        const History h = readHistory(path);
        QCOMPARE(int(h.attempts.size()), atTheEnd ? 1 : 2);
        QCOMPARE(h.skippedLines, 1);
        // An overlong line counts as cut only when the file ends before its line break.
        QCOMPARE(h.cutLastLine, atTheEnd);
    }

    void theLimitIsSaid_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("truncated");
        // The limit given below is 4 and the header does not count towards it.
        QTest::newRow("as many lines as the limit, and the header") << 4 << false;
        QTest::newRow("one more") << 5 << true;
    }
    void theLimitIsSaid()
    {
        QFETCH(int, lines);
        QFETCH(bool, truncated);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        QByteArray bytes = QByteArray(headerLine) + '\n';
        for (int i = 0; i < lines; ++i) {
            bytes += formatAttemptLine(entry(i));
        }
        writeAll(path, bytes);
        // A small limit in place of the default, so that five lines are enough to exceed it.
        const History h = readHistory(path, 4);
        QCOMPARE(h.truncated, truncated);
        // The same in both rows: with five lines, one is left out.
        QCOMPARE(h.attempts.size(), std::size_t(4));
        const StatsReport report = reportOf(h, {}, {Period::All, 0}, 0);
        // The sentence must appear exactly when lines were left out. Its million is fixed text and
        // does not follow the limit of 4 used here.
        QCOMPARE(reportText(report, h, path, QLocale::c())
                     .contains(QStringLiteral("Seuls les 1 000 000 derniers essais sont lus.")),
                 truncated);
    }

    void sessionsAndSetAsideAttempts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        // A file begun by an older version: its header has no session column.
        writeAll(path, oldHeader + oldLine);
        const AttemptLog log(path);
        // These lines have a session field that the file's old header does not name; the reader
        // must still find it, as the session list below shows.
        QCOMPARE(log.append(entry(1, 200.0, "S1")), std::nullopt);
        QCOMPARE(log.append(entry(2, 300.0, "S1")), std::nullopt);
        QCOMPARE(log.append(entry(3, 400.0, "S2")), std::nullopt);
        QCOMPARE(log.append(entry(4, 500.0, "S2")), std::nullopt);
        const QByteArray before = readAll(path);
        // The file gets one more line, which repeats the entry's time, delay and session with the
        // outcome set_aside. The reader uses it to drop the matching attempt.
        QCOMPARE(log.setAside(entry(4, 500.0, "S2")), std::nullopt);
        // Only ever appended to: what was there is still there, byte for byte.
        const QByteArray after = readAll(path);
        QVERIFY(after.startsWith(before));
        QCOMPARE(after.mid(before.size()),
                 QByteArray("2026-12-22T07:00:04.000+01:00,set_aside,245.250,Rapide,12,6.500,"
                            "PulseAudio,S2\n")
                     .replace("245.250", "500.000"));

        const History h = readHistory(path);
        // Numbered in order of first appearance, with 0 kept for lines that name no session, such
        // as the old one.
        QCOMPARE(h.sessions, (std::vector<QByteArray>{QByteArray(), "S1", "S2"}));
        QCOMPARE(h.setAside, 1);
        QCOMPARE(h.skippedLines, 0);
        QList<QPair<quint32, double>> read;
        for (const Attempt &a : h.attempts) {
            read.append({a.session, a.delayMs});
        }
        // The 500 ms attempt is gone and the other one of S2 stays, so setting aside removes a
        // single attempt and not its session.
        QCOMPARE(read, (QList<QPair<quint32, double>>{{0, 245.25}, {1, 200}, {1, 300}, {2, 400}}));
        const StatsReport s1 = reportOf(h, {}, {Period::EarlierSession, 1}, 0);
        QCOMPARE(s1.byRange[0].reactions, 2);
        QCOMPARE(s1.byRange[0].median, 250.0);
        QCOMPARE(periodName(s1.period, h, QLocale::c()), QStringLiteral("Session du S1"));
    }

    void thisSessionIsKeptEvenUnwritten()
    {
        // A folder in place of the file: nothing can be written, the figures still count.
        QTemporaryDir dir;
        QStringList told;
        HistoryRecorder recorder({.log = AttemptLog(dir.path()),
                                  .soundName = {},
                                  .unwritable = [&](const QString &m) { told.append(m); },
                                  .next = nullptr,
                                  .session = "S"});
        const AttemptEnd end{.outcome = AttemptEnd::Outcome::Reaction,
                             .delaySeconds = 0.25,
                             .waitSeconds = 2.0,
                             .maxWaitSeconds = 300,
                             .mode = QStringLiteral("Réelle")};
        recorder.attemptEnded(end);
        // The same attempt but for its delay, 350 ms instead of 250.
        recorder.attemptEnded(AttemptEnd{end.outcome, 0.35, 2.0, 300, end.mode});
        // Both writes fail, but the message comes only once.
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].contains(QStringLiteral("c'est un dossier")));
        QCOMPARE(recorder.sessionAttempts().size(), std::size_t(2));
        // A file that does not exist reads as a history without attempts, so the figures below
        // come from the recorder alone.
        const History none = readHistory(dir.filePath(QStringLiteral("none.csv")));
        StatsReport report = reportOf(none, recorder.sessionAttempts(), {Period::Session, 0}, 0);
        QCOMPARE(report.session.reactions, 2);
        // The ranges follow the group for all modes, hence the 1 added to the index. The median of
        // 250 and 350 is 300.
        QCOMPARE(report.byRange[1 + std::size_t(Range::Reelle300)].median, 300.0);
        QCOMPARE(report.byRange[1 + std::size_t(Range::Rapide12)].attempts(), 0);

        // Setting the last one aside leaves it out here too, and says why the file keeps it.
        QVERIFY(recorder.setAsideLast().has_value());
        report = reportOf(none, recorder.sessionAttempts(), {Period::Session, 0}, 0);
        QCOMPARE(report.session.reactions, 1);
        QVERIFY(recorder.setAsideLast().has_value());
        // A value is the reason for a failure. With no attempt left there is nothing to write, so
        // nothing can fail, even on this folder.
        QCOMPARE(recorder.setAsideLast(), std::nullopt);
        QVERIFY(recorder.sessionAttempts().empty());
    }

    void reasonsInFrench()
    {
        QTemporaryDir dir;
        const History folder = readHistory(dir.path());
        QCOMPARE(folder.error, QStringLiteral("c'est un dossier"));
    }

    void twoWritersLeaveWholeLinesAndOneHeader()
    {
        QTemporaryDir dir;
        // Two copies of the program that append their first attempt to a new file at the same
        // moment: both see it empty unless the check and the write are one step.
        constexpr int files = 300;
        int twoHeaders = 0;
        // A race shows only now and then, so it is tried many times, each on a file that does not
        // exist yet.
        for (int n = 0; n < files; ++n) {
            const QString path = dir.filePath(QStringLiteral("attempts-%1.csv").arg(n));
            // Holds both threads until the other is there too, so that the two appends start as
            // close together as possible.
            std::latch ready(2);
            std::optional<QString> failures[2];
            const auto write = [&](int second) {
                const AttemptLog log(path);
                ready.arrive_and_wait();
                // Each thread writes to its own element, 0 or 1, so the results need no lock; they
                // are read only after the join.
                failures[second - 1] = log.append(entry(second));
            };
            std::thread other(write, 1);
            write(2);
            other.join();
            QCOMPARE(failures[0], std::nullopt);
            QCOMPARE(failures[1], std::nullopt);
            const QList<QByteArray> lines = readAll(path).split('\n');
            // Counts the files with any other number of headers than one, whether doubled, missing
            // or broken by the other writer's bytes.
            twoHeaders += lines.count(QByteArray(headerLine)) != 1 ? 1 : 0;
            QCOMPARE(lines.first(), QByteArray(headerLine));
            const History h = readHistory(path);
            // Two attempts and no skipped line mean that neither writer cut into or overwrote the
            // other's line.
            QCOMPARE(int(h.attempts.size()), 2);
            QCOMPARE(h.skippedLines, 0);
        }
        QCOMPARE(twoHeaders, 0);
    }

    void anExportLargerThanABlockIsCopiedWhole()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("attempts.csv"));
        const QString target = dir.filePath(QStringLiteral("copy.csv"));
        // Three blocks of the copy and a part of a fourth, every byte different from its place.
        QByteArray bytes(3 * 1024 * 1024 + 12'345, Qt::Uninitialized);
        // A fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator random(20);
        for (char &c : bytes) {
            c = static_cast<char>(random.bounded(256));
        }
        writeAll(source, bytes);
        QCOMPARE(exportHistory(source, target), std::nullopt);
        // The bytes are no valid history, so this also shows that the export copies them as they
        // are, without reading them as lines.
        QCOMPARE(readAll(target), bytes);
    }
};

QTEST_GUILESS_MAIN(HistoryEdgesTest)
#include "tst_historyedges.moc"
