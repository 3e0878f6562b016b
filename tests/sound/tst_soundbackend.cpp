// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundBackend.h"

#include <QTest>

using namespace ubrin;

// Lets QtTest carry the optional server name as a column of the table below.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestSoundBackend : public QObject
{
    Q_OBJECT

private slots:
    // A null "forced" stands for an unset variable, an empty optional for no answer from a
    // PulseAudio server.
    void chosenFromTheVariableThenTheServer_data()
    {
        QTest::addColumn<QString>("forced");
        QTest::addColumn<std::optional<QString>>("server");
        QTest::addColumn<SoundBackend>("expected");
        const std::optional<QString> pulseAudio = QStringLiteral("pulseaudio");
        // PipeWire's PulseAudio layer also starts its name with "PulseAudio", so the start of the
        // name cannot tell the two apart.
        const std::optional<QString> pipeWire = QStringLiteral("PulseAudio (on PipeWire 0.3.65)");
        QTest::newRow("PulseAudio") << QString() << pulseAudio << SoundBackend::Pulse;
        QTest::newRow("PipeWire's PulseAudio layer")
            << QString() << pipeWire << SoundBackend::PipeWire;
        // PipeWire may run without its PulseAudio layer.
        QTest::newRow("no PulseAudio server")
            << QString() << std::optional<QString>() << SoundBackend::PipeWire;
        QTest::newRow("pulse forced on PipeWire")
            << QStringLiteral("pulse") << pipeWire << SoundBackend::Pulse;
        QTest::newRow("pipewire forced on PulseAudio")
            << QStringLiteral("pipewire") << pulseAudio << SoundBackend::PipeWire;
        // The server is PulseAudio on purpose: were the padded, mixed-case name not recognised,
        // the result would be Pulse.
        QTest::newRow("case and spaces")
            << QStringLiteral(" PipeWire ") << pulseAudio << SoundBackend::PipeWire;
        // Falls through to the server's name, which gives Pulse here.
        QTest::newRow("unknown name: chosen as if unset")
            << QStringLiteral("alsa") << pulseAudio << SoundBackend::Pulse;
    }
    void chosenFromTheVariableThenTheServer()
    {
        QFETCH(QString, forced);
        QFETCH(std::optional<QString>, server);
        QFETCH(SoundBackend, expected);
        QCOMPARE(chooseSoundBackend(forced, server), expected);
    }
};

// The choice is a plain function of its two arguments, so no display is needed.
QTEST_GUILESS_MAIN(TestSoundBackend)
#include "tst_soundbackend.moc"
