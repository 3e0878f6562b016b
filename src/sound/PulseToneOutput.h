// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ToneOutput.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace ubrin {

/// The beep through the PulseAudio client library, which PulseAudio and PipeWire desktops both
/// serve. Everything that talks to the server runs on a main loop thread of its own: the warm-up,
/// about a second before the beep is due, opens a low-latency stream that runs on silence; the
/// beep splices the tone into it (waiting a bounded time for a stream still opening, or for the
/// last tone to play out) and returns with the moment its first sample will be heard; the stream
/// closes as soon as the tone has played out. A server that went away is looked for again at the
/// next warm-up. All members may be called from any thread.
class PulseToneOutput final : public ToneOutput
{
public:
    /// Where the playback stream stands, for tests and measurements.
    enum class StreamState
    {
        Closed,  ///< no stream: no audio device is held
        Opening, ///< connecting, or waiting for the server's first timing report
        Running, ///< playing silence, timing known: a beep now plays at once
        Closing, ///< playing out what was written before it closes
    };

    /// server: a server address such as "unix:/run/user/1000/pulse/native"; empty for the
    /// user's own server, found as every PulseAudio client finds it.
    explicit PulseToneOutput(const QByteArray &server = {});
    ~PulseToneOutput() override;
    Q_DISABLE_COPY_MOVE(PulseToneOutput)

    /// Reads the tone's samples, once, from the built tone file at path. sndPlaySoundA plays them
    /// when it is given that file's name. False when the file holds no playable tone: the beep
    /// then fails.
    bool loadTone(const QString &path);

    void toneFileBuilt(const QString &path) override { loadTone(path); }
    void warmUp() override;
    QString name() const override { return QStringLiteral("pulse"); }
    /// Always plays in the background, whatever the flags: the program asks for nothing else.
    ToneStart sndPlaySoundA(const QString &name, unsigned flags) override;
    /// No tone loaded, or no server that accepts the connection within a quarter of a second.
    std::optional<ToneFailure> missing() override;
    void rest() override;

    StreamState streamState() const;

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace ubrin
