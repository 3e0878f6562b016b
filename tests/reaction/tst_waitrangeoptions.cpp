// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeDisplay.h"
#include "WaitRangeOptions.h"

#include <QLocale>
#include <QTest>

using namespace ubrin;
using Range = WaitRangeOptions::Range;

// Checks two things the wait settings rest on: the state of the range menu after a series of
// clicks, and the text formatSeconds makes of a time. The click rows start from setStartValues,
// replay their letters through the menu handlers and then compare the whole state, so an item that
// fails to update shows up whatever the path to it. The time rows go through the default locale,
// because formatSeconds is given only the number.
class WaitRangeOptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void startState()
    {
        WaitRangeOptions options;
        options.setStartValues();
        QVERIFY(options.isChecked(Range::Seconds12));
        QVERIFY(!options.isReduceEnabled());
        QVERIFY(options.isReduceChecked());
        QCOMPARE(options.tempHasard(), 12);
        QCOMPARE(options.modeTest(), QStringLiteral("Rapide"));
    }

    void sequences_data()
    {
        // One letter per click, played from left to right; range is the number of the one item
        // that must end up checked.
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("reduceEnabled");
        QTest::addColumn<bool>("reduceChecked");
        // a: 12 s, b: 5 min, c: 1 h, d: 6 h, r: "Réduire fenêtre"
        QTest::newRow("5 min") << "b" << 1 << 300 << "Réelle" << true << true;
        QTest::newRow("same item twice") << "bb" << 1 << 300 << "Réelle" << true << true;
        // b selects 300 s and enables the reduce item, r unchecks it, a goes to 12 s and greys it,
        // c selects 3600 s and enables it again. It must come back unchecked: greying keeps the
        // user's choice.
        QTest::newRow("unchecked, greyed, back")
            << "brac" << 2 << 3600 << "Réelle" << true << false;
        // The 12 s range ends disabled yet still checked, since the two states are independent and
        // no r was played.
        QTest::newRow("back to 12 s") << "dca" << 0 << 12 << "Rapide" << false << true;
        QTest::newRow("6 h, toggled twice") << "drr" << 3 << 21600 << "Réelle" << true << true;
    }
    void sequences()
    {
        QFETCH(QString, clicks);
        QFETCH(int, range);
        QFETCH(int, seconds);
        QFETCH(QString, mode);
        QFETCH(bool, reduceEnabled);
        QFETCH(bool, reduceChecked);
        WaitRangeOptions options;
        options.setStartValues();
        for (const QChar c : clicks) {
            switch (c.toLatin1()) {
            case 'a':
                options.option12s_Click();
                break;
            case 'b':
                options.option5mn_Click();
                break;
            case 'c':
                options.option1h_Click();
                break;
            case 'd':
                options.option6h_Click();
                break;
            case 'r':
                options.optionredui_Click();
                break;
            }
        }
        // Looks at all four items, so a second one left checked fails as well. The cast needs the
        // Range values to run from 0 to 3 in the order 12 s, 5 min, 1 h, 6 h.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(options.isChecked(static_cast<Range>(i)), i == range);
        }
        QCOMPARE(options.tempHasard(), seconds);
        QCOMPARE(options.modeTest(), mode);
        QCOMPARE(options.isReduceEnabled(), reduceEnabled);
        QCOMPARE(options.isReduceChecked(), reduceChecked);
    }

    void timeDisplay_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("shown");
        const QLocale fr(QLocale::French, QLocale::France);
        QTest::newRow("C quarter") << QLocale::c() << 0.25 << "0.250";
        QTest::newRow("fr quarter") << fr << 0.25 << "0,250";
        QTest::newRow("rounded") << QLocale::c() << 1.23456 << "1.235";
        QTest::newRow("whole") << fr << 12.0 << "12,000";
        QTest::newRow("no grouping") << QLocale::c() << 1234.5 << "1234.500";
        QTest::newRow("zero") << QLocale::c() << 0.0 << "0.000";
        // A hand-edited records file may hold a tiny negative time: no "-0.000".
        QTest::newRow("negative, rounds to zero") << QLocale::c() << -0.0004 << "0.000";
        QTest::newRow("fr negative, rounds to zero") << fr << -0.0004999 << "0,000";
        QTest::newRow("negative zero") << QLocale::c() << -0.0 << "0.000";
        // The counterpart of the rows above: only a result whose three decimals are all zero loses
        // its sign, so -0.0005, shown as -0.001, keeps it.
        QTest::newRow("negative, rounds away") << QLocale::c() << -0.0005 << "-0.001";
    }
    void timeDisplay()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, seconds);
        QFETCH(QString, shown);
        QLocale::setDefault(locale);
        QCOMPARE(formatSeconds(seconds), shown);
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(WaitRangeOptionsTest)
#include "tst_waitrangeoptions.moc"
