// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerToneOutput.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>

namespace ubrin {

/// The beep through the PulseAudio client library, which PulseAudio and PipeWire desktops both
/// serve. Everything that talks to the server runs on a main loop thread of its own: the warm-up,
/// about a second before the beep is due, opens a low-latency stream that runs on silence; the
/// beep splices the tone into it (waiting a bounded time for a stream still opening, or for the
/// last tone to play out) and returns with the moment its first sample will be heard; the stream
/// closes as soon as the tone has played out. A server that went away is looked for again at the
/// next warm-up.
class PulseToneOutput final : public ServerToneOutput
{
public:
    /// server: a server address such as "unix:/run/user/1000/pulse/native"; empty for the
    /// user's own server, found as every PulseAudio client finds it.
    /// corrections: the calibrated delays of the devices; null for none.
    explicit PulseToneOutput(const QByteArray &server = {},
                             const OutputCorrections *corrections = nullptr);
    ~PulseToneOutput() override;
    Q_DISABLE_COPY_MOVE(PulseToneOutput)

    QString name() const override { return QStringLiteral("pulse"); }

    /// How many times the server ran out of the stream's data while a tone was due or playing
    /// (a loop thread held off its core by a loaded machine), for tests and measurements: such a
    /// tone may be cut or late by the machine's doing.
    quint64 underflowsUnderTones() const;

    /// What the stream keeps queued ahead of the sink: 10 ms, or 40 ms once the server has run
    /// dry of a stream of this output (a busy machine).
    std::chrono::microseconds lead() const;

    /// Keeps the loop thread from the stream for a while, as a busy machine may: the server runs
    /// dry of it meanwhile. For tests.
    void holdLoopForTesting(std::chrono::milliseconds howLong);

private:
    struct Engine;
};

} // namespace ubrin
