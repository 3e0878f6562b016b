// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpokenOutcome.h"

#include <QLocale>
#include <QTest>

using namespace ubrin;

// Checks the French sentences built for speech from a delay and a rank. The digits follow the
// default locale while the words stay French, so both tests set that locale before the call and
// cleanup puts C back after each row.
class TestSpokenOutcome : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void delayAsShownWithItsUnit_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("spoken");
        const QLocale french(QLocale::French, QLocale::France);
        QTest::newRow("french") << french << 0.2534 << QStringLiteral("0,253 seconde");
        QTest::newRow("c") << QLocale::c() << 0.2534 << QStringLiteral("0.253 seconde");
        // The noun turns plural at 2: 1.9994 reads 1,999 and keeps the singular, as zero does,
        // while 2.0 takes the plural.
        QTest::newRow("under two") << french << 1.9994 << QStringLiteral("1,999 seconde");
        QTest::newRow("two") << french << 2.0 << QStringLiteral("2,000 secondes");
        QTest::newRow("zero") << french << 0.0 << QStringLiteral("0,000 seconde");
    }
    void delayAsShownWithItsUnit()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, seconds);
        QFETCH(QString, spoken);
        QLocale::setDefault(locale);
        QCOMPARE(spokenDelay(seconds), spoken);
    }

    void recordSaysTimeAndRank()
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QCOMPARE(spokenRecord(0.2, 3, 5), QStringLiteral("Record : 0,200 seconde, rang 3 sur 5."));
    }
};

QTEST_GUILESS_MAIN(TestSpokenOutcome)
#include "tst_spokenoutcome.moc"
