// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReleaseNotesScroll.h"

#include <QTest>

using ubrin::ReleaseNotesScroll;

class TestReleaseNotesScroll : public QObject
{
    Q_OBJECT
private slots:
    void startsAtDesignPlace();
    void growsUpwardWithBottomInPlace();
    void startsOverOnTheTickPastGreatestHeight();
};

void TestReleaseNotesScroll::startsAtDesignPlace()
{
    const ReleaseNotesScroll scroll;
    QCOMPARE(scroll.top(), 0.0);
    QCOMPARE(scroll.height() * ReleaseNotesScroll::twipsPerUnit, 2640.0);
    QCOMPARE(scroll.topPixels(), 0);
    QCOMPARE(scroll.heightPixels(), 176);
}

void TestReleaseNotesScroll::growsUpwardWithBottomInPlace()
{
    ReleaseNotesScroll scroll;
    for (int tick = 1; tick <= 200; ++tick) {
        QVERIFY(!scroll.step());
        QCOMPARE(scroll.top(), -15.0 * tick);
        QCOMPARE(scroll.height(), ReleaseNotesScroll::designHeightUnits + 15.0 * tick);
        // About one pixel up per tick, and the bottom edge never moves.
        QCOMPARE(scroll.topPixels(), qRound(-15.0 * tick * 1.065 / 15.0));
        QCOMPARE(scroll.topPixels() + scroll.heightPixels(), 176);
    }
}

void TestReleaseNotesScroll::startsOverOnTheTickPastGreatestHeight()
{
    ReleaseNotesScroll scroll;
    // From the design height (2478.87 units) the 830th tick passes 14918; after a restart at
    // 2478 units it is again the 830th (14913 is still below, 14928 above).
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int tick = 1; tick < 830; ++tick) {
            QVERIFY2(!scroll.step(), qPrintable(QString::number(tick)));
        }
        QVERIFY(scroll.height() <= ReleaseNotesScroll::greatestHeightUnits);
        QVERIFY(scroll.height() > ReleaseNotesScroll::greatestHeightUnits - 15);
        QVERIFY(scroll.step());
        QCOMPARE(scroll.top(), 0.0);
        QCOMPARE(scroll.height(), 2478.0);
        QCOMPARE(scroll.topPixels(), 0);
        QCOMPARE(scroll.heightPixels(), 176);
    }
}

QTEST_APPLESS_MAIN(TestReleaseNotesScroll)
#include "tst_releasenotesscroll.moc"
