// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerToneOutput.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace ubrin {

/// The beep through PipeWire's own client library, for desktops whose sound server is PipeWire:
/// the onset comes from the graph's clock (the cycle's time, the delay to the sink and what the
/// stream still holds), which the PulseAudio layer does not pass on faithfully. Everything that
/// talks to the server runs on a loop thread of its own: the warm-up opens a low-latency stream
/// that runs on silence, the beep places the tone at the start of the next buffer and returns
/// with the moment its first sample will be heard (waiting a bounded time for a stream still
/// opening), and the stream closes once the tone has played out. A server that went away is
/// looked for again at the next warm-up. The stream goes to the default sink of the moment it
/// opens, named to the session manager, and is opened again on the new one when the default
/// changes before a beep: the onset and the history then speak of the device the tone really
/// plays on.
class PipeWireToneOutput final : public ServerToneOutput
{
public:
    /// remote: the name or path of a PipeWire socket, unless PIPEWIRE_REMOTE names one; empty
    /// for the user's own server, found as every PipeWire client finds it (PIPEWIRE_REMOTE,
    /// PIPEWIRE_RUNTIME_DIR, XDG_RUNTIME_DIR).
    /// corrections: the calibrated delays of the devices; null for none.
    explicit PipeWireToneOutput(const QByteArray &remote = {},
                                const OutputCorrections *corrections = nullptr);
    ~PipeWireToneOutput() override;
    Q_DISABLE_COPY_MOVE(PipeWireToneOutput)

    /// Connects to the server now if not yet connected: false when none answers.
    bool connect();

    QString name() const override { return QStringLiteral("pipewire"); }

    /// One cycle of the graph, as the stream last ran in it.
    struct GraphCycle
    {
        quint64 frames = 0; ///< the quantum
        quint32 rate = 0;   ///< frames per second
    };
    /// The graph's cycle at the last buffer the stream filled, for tests and measurements;
    /// nothing before the stream ran.
    std::optional<GraphCycle> lastCycle() const;
    /// How many cycles the graph has run without this stream while a tone was due or playing
    /// (the xruns of a loaded machine, seen as a jump in the graph's ticks, or as a buffer filled
    /// a whole cycle after its cycle began), for tests and measurements: such a tone may be cut
    /// or late by the graph's doing.
    quint64 cyclesMissedUnderTones() const;

private:
    struct Engine;
};

} // namespace ubrin
