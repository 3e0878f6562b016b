#pragma once

#include "Clock.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace ubrin::soundtest {

/// Records a source (a null sink's monitor) and tells when each recorded sample was played, on
/// the monotonic clock, from the server's timing reports.
class MonitorRecorder
{
public:
    MonitorRecorder();
    ~MonitorRecorder();
    Q_DISABLE_COPY_MOVE(MonitorRecorder)

    /// Starts recording source on server and waits until its timing has settled (a second or
    /// two); the reason on failure.
    std::optional<QString> start(const QByteArray &server, const QByteArray &source);
    void stop();

    /// The loudest channel of every frame recorded so far.
    std::vector<qint16> samples() const;
    int sampleRate() const;
    /// When sample index of samples() was played; the epoch when the recording cannot tell.
    TimePoint timeOfSample(qsizetype index) const;

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace ubrin::soundtest
