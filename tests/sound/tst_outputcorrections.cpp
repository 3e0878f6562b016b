// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputCorrections.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ubrin;

class TestOutputCorrections : public QObject
{
    Q_OBJECT

private slots:
    /// Each device keeps its own correction under the server's name, whatever that name holds,
    /// and forgetting one leaves the others.
    void keptPerDevice()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ubrin-test/sorties.conf"));
        const QString bluetooth = QStringLiteral("bluez_output.00_1B/66 casque#1");
        const QString hdmi = QStringLiteral("alsa_output.pci-0000_00_1f.3.hdmi-stereo");
        {
            OutputCorrections corrections(path);
            QVERIFY(!corrections.find(bluetooth));
            QVERIFY(corrections.store(
                bluetooth, OutputCorrection{.correctionMs = 152.25,
                                            .spreadMs = 1.5,
                                            .beeps = 7,
                                            .description = QStringLiteral("Casque « B »"),
                                            .measuredAt = QDateTime::currentDateTime()}));
            QVERIFY(corrections.store(hdmi, OutputCorrection{.correctionMs = 80.0}));
        }
        // Another copy of the program reads what this one kept.
        OutputCorrections again(path);
        const std::optional<OutputCorrection> found = again.find(bluetooth);
        QVERIFY(found);
        QCOMPARE(found->correctionMs, 152.25);
        QCOMPARE(found->beeps, 7);
        QCOMPARE(found->description, QStringLiteral("Casque « B »"));
        QVERIFY(found->measuredAt.isValid());
        QVERIFY(!again.find(QStringLiteral("bluez_output.00_1B")));
        QVERIFY(!again.find(QString()));

        // What a warm-up reads, for the beep to apply without reading the file.
        const std::map<QString, double> all{{bluetooth, 152.25}, {hdmi, 80.0}};
        QVERIFY(again.all() == all);

        QVERIFY(again.forget(bluetooth));
        QVERIFY(!again.find(bluetooth));
        QVERIFY(!again.forget(bluetooth));
        QCOMPARE(again.find(hdmi)->correctionMs, 80.0);
    }

    /// A value changed by hand into something that is no number is never applied.
    void unreadableValueIsNoCorrection()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sorties.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[sorties]\nsink_a\\correction_ms=beaucoup\nsink_b\\correction_ms=nan\n");
        file.close();
        const OutputCorrections corrections(path);
        QVERIFY(!corrections.find(QStringLiteral("sink_a")));
        QVERIFY(!corrections.find(QStringLiteral("sink_b")));
    }

    /// A file that cannot be written keeps nothing, and says so.
    void unwritableFileKeepsNothing()
    {
        const QTemporaryDir dir;
        // A folder where the file should be.
        const QString path = dir.filePath(QStringLiteral("sorties.conf"));
        QVERIFY(QDir().mkpath(path));
        OutputCorrections corrections(path);
        QVERIFY(!corrections.store(QStringLiteral("sink"), OutputCorrection{.correctionMs = 5.0}));
        QVERIFY(!corrections.find(QStringLiteral("sink")));
    }
};

QTEST_GUILESS_MAIN(TestOutputCorrections)
#include "tst_outputcorrections.moc"
