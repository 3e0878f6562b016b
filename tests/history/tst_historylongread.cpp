// SPDX-License-Identifier: GPL-3.0-or-later
// A long history, read by several threads at once, against totals known from how it was written:
// every line once, in order, none lost or taken twice where one thread's stretch meets the next.
#include "AttemptLine.h"
#include "HistoryReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace ubrin::history;

namespace {

/// Line i's reaction time, in thousandths of a millisecond: i + 1 (a reaction takes some
/// time), so each line says where it was.
QByteArray lineFor(qsizetype i)
{
    const qsizetype delay = i + 1;
    // Lengths differ from line to line, so the stretches' ends fall anywhere in a line.
    const char *mode = i % 3 == 0 ? "Rapide"
                                  : "R\xc3\xa9"
                                    "elle";
    return "2026-12-22T04:30:00.000Z,reaction," + QByteArray::number(delay / 1000) + '.' +
           QByteArray::number(delay % 1000).rightJustified(3, '0') + ',' + mode + ",12," +
           QByteArray::number(1 + i % 11) + ".000,x\n";
}

qsizetype indexOf(const Attempt &a)
{
    return qsizetype(std::llround(a.delayMs * 1000.0)) - 1;
}

} // namespace

class HistoryLongReadTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("attempts.csv"));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes = QByteArray(headerLine) + '\n';
        for (qsizetype i = 0; i < lines; ++i) {
            bytes += lineFor(i);
            if (bytes.size() > (1 << 20)) {
                QCOMPARE(file.write(bytes), bytes.size());
                bytes.clear();
            }
        }
        QCOMPARE(file.write(bytes), bytes.size());
    }

    void everyLineOnceInOrder_data()
    {
        QTest::addColumn<qsizetype>("maxLines");
        QTest::newRow("the whole file") << maxHistoryLines;
        // Only the last lines: the stretches start inside the file.
        QTest::newRow("the last 250 001 lines") << qsizetype(250'001);
        QTest::newRow("the last 131 073 lines") << qsizetype(131'073);
    }
    void everyLineOnceInOrder()
    {
        QFETCH(qsizetype, maxLines);
        const History h = readHistory(m_path, maxLines);
        const qsizetype expected = std::min(lines, maxLines);
        QVERIFY(!h.error);
        QCOMPARE(h.skippedLines, 0);
        QCOMPARE(qsizetype(h.attempts.size()), expected);
        QCOMPARE(h.truncated, maxLines < lines);
        const qsizetype first = lines - expected;
        qsizetype outOfPlace = 0;
        double waits = 0;
        for (qsizetype k = 0; k < expected; ++k) {
            const Attempt &a = h.attempts[std::size_t(k)];
            outOfPlace += indexOf(a) != first + k;
            waits += a.waitS;
        }
        QCOMPARE(outOfPlace, 0);
        // The waits' total, from the same lines: 1 + i % 11 seconds each.
        double expectedWaits = 0;
        for (qsizetype i = first; i < lines; ++i) {
            expectedWaits += double(1 + i % 11);
        }
        QCOMPARE(waits, expectedWaits);
    }

private:
    /// Several hundred thousand: a few threads' worth, not a multiple of anything they split by.
    static constexpr qsizetype lines = 654'321;
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(HistoryLongReadTest)
#include "tst_historylongread.moc"
