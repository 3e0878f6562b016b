// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ToneOutput.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace ubrin {

/// The beep through PipeWire's own client library, for desktops whose sound server is PipeWire:
/// the onset comes from the graph's clock (the cycle's time, the delay to the sink and what the
/// stream still holds), which the PulseAudio layer does not pass on faithfully. Everything that
/// talks to the server runs on a loop thread of its own: the warm-up opens a low-latency stream
/// that runs on silence, the beep places the tone at the start of the next buffer and returns
/// with the moment its first sample will be heard (waiting a bounded time for a stream still
/// opening), and the stream closes once the tone has played out. A server that went away is
/// looked for again at the next warm-up. All members may be called from any thread.
class PipeWireToneOutput final : public ToneOutput
{
public:
    /// Where the playback stream stands, for tests and measurements.
    enum class StreamState
    {
        Closed,  ///< no stream: no audio device is held
        Opening, ///< connecting, or waiting for the graph's first cycle
        Running, ///< playing silence, timing known: a beep now plays at once
        Closing, ///< a tone is playing out; the stream closes after it
    };

    /// remote: the name or path of a PipeWire socket, unless PIPEWIRE_REMOTE names one; empty
    /// for the user's own server, found as every PipeWire client finds it (PIPEWIRE_REMOTE,
    /// PIPEWIRE_RUNTIME_DIR, XDG_RUNTIME_DIR).
    explicit PipeWireToneOutput(const QByteArray &remote = {});
    ~PipeWireToneOutput() override;
    Q_DISABLE_COPY_MOVE(PipeWireToneOutput)

    /// Connects to the server now if not yet connected: false when none answers.
    bool connect();

    /// Reads the tone's samples, once, from the built tone file at path. sndPlaySoundA plays them
    /// when it is given that file's name. False when the file holds no playable tone: the beep
    /// then fails.
    bool loadTone(const QString &path);

    QString name() const override { return QStringLiteral("pipewire"); }
    void toneFileBuilt(const QString &path) override { loadTone(path); }
    void warmUp() override;
    /// Always plays in the background, whatever the flags: the program asks for nothing else.
    ToneStart sndPlaySoundA(const QString &name, unsigned flags) override;
    /// No tone loaded, or no server that takes a connection now.
    std::optional<ToneFailure> missing() override;
    void rest() override;

    StreamState streamState() const;

    /// One cycle of the graph, as the stream last ran in it.
    struct GraphCycle
    {
        quint64 frames = 0; ///< the quantum
        quint32 rate = 0;   ///< frames per second
    };
    /// The graph's cycle at the last buffer the stream filled, for tests and measurements;
    /// nothing before the stream ran.
    std::optional<GraphCycle> lastCycle() const;

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace ubrin
