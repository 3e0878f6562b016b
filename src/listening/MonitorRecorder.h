// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace ubrin::listening {
class PipeWireMonitor;
}

namespace ubrin::listening {

/// Records a source (a null sink's monitor) and tells when each recorded sample was played, on
/// the monotonic clock, from the server's timing reports.
class MonitorRecorder
{
public:
    /// Whose clock dates the samples: the pulse protocol's latency reports (PulseAudio, or
    /// PipeWire's pulse layer), or PipeWire's own graph clock through a native stream.
    enum class Clocking
    {
        PulseLatency,
        PipeWireGraph
    };
    /// The truth of the session's server: PipeWire's own clock under PipeWire.
    static Clocking sessionClocking();
    static const char *clockingName(Clocking clocking);

    explicit MonitorRecorder(Clocking clocking = sessionClocking());
    ~MonitorRecorder();
    Q_DISABLE_COPY_MOVE(MonitorRecorder)

    /// Starts recording source (for PipeWire's clock: SINK.monitor) on server and waits until its
    /// timing has settled (a second or two); the reason on failure.
    std::optional<QString> start(const QByteArray &server, const QByteArray &source);
    void stop();

    /// The loudest channel of every frame recorded so far.
    std::vector<qint16> samples() const;
    /// A stretch of samples(): first index and count.
    struct Stretch
    {
        qsizetype first = 0;
        qsizetype count = 0;
    };
    /// The stretches the recording itself lost (a graph cycle that never reached it, on a
    /// loaded machine), recorded as silence: what played there is not known.
    std::vector<Stretch> recordingHoles() const;
    /// The frames recorded so far, holes included: the size of samples().
    qsizetype frameCount() const;
    int sampleRate() const;
    /// When sample index of samples() was played; the epoch when the recording cannot tell.
    TimePoint timeOfSample(qsizetype index) const;
    /// How far apart the server's reports around sample index put it (the widest minus the
    /// narrowest): how sure timeOfSample() is there. Zero when the recording cannot tell.
    SteadyClock::duration datingSpread(qsizetype index) const;

private:
    /// Where each report around sample index puts it; the loop's lock held.
    std::vector<TimePoint> datingsOf(qsizetype index) const;
    std::optional<QString> startNative(const QByteArray &source);

    struct Engine;
    std::unique_ptr<Engine> m_engine;
    const Clocking m_clocking;
    std::unique_ptr<PipeWireMonitor> m_native;
};

} // namespace ubrin::listening
