// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerToneOutput.h"

#include <QFileInfo>

namespace ubrin {

void ServerToneOutput::Engine::keepTone(std::optional<ToneClip> tone, const QString &path)
{
    clip = tone.value_or(ToneClip{});
    clipPath = tone ? path : QString();
}

void ServerToneOutput::Engine::warmUp()
{
    const Lock lock(*this);
    if (!clip.pcm.isEmpty()) {
        wantStream();
    }
}

ToneStart ServerToneOutput::Engine::play(const QString &path)
{
    Lock lock(*this);
    const auto holdsTone = [&] { return !clip.pcm.isEmpty() && path == clipPath; };
    if (!holdsTone()) {
        return ToneStart::failed(ToneFailure::NoTone);
    }
    // Also reconnects to a server that came back since the warm-up.
    wantStream();
    const TimePoint deadline = SteadyClock::now() + readyWait;
    if (const std::optional<ToneFailure> failure = waitForStream(lock, deadline)) {
        return ToneStart::failed(*failure);
    }
    // Another tone may have come while the lock was let go of.
    if (!holdsTone()) {
        return ToneStart::failed(ToneFailure::NoTone);
    }
    ToneStart start = startTone(lock, deadline);
    if (!start.played()) {
        return start;
    }
    wanted = false;
    closeAfter(start.onset() + clip.length());
    return start;
}

ServerToneOutput::ServerToneOutput(std::unique_ptr<Engine> engine,
                                   const OutputCorrections *corrections)
    : m_engine(std::move(engine)), m_corrections(corrections)
{
}

double ServerToneOutput::applyCorrection(OutputUse &use) const
{
    // Only this device's own calibration: another device's delay says nothing of this one.
    const std::lock_guard lock(m_lastLock);
    const auto found = m_warmCorrections.find(use.key);
    use.correctionMs = found != m_warmCorrections.end() ? found->second : 0.0;
    return use.correctionMs;
}

ServerToneOutput::~ServerToneOutput() = default;

bool ServerToneOutput::loadTone(const QString &path)
{
    std::optional<ToneClip> clip = readToneClip(path);
    const bool loaded = clip.has_value();
    if (m_engine->started()) {
        m_engine->setTone(std::move(clip), QFileInfo(path).absoluteFilePath());
    }
    // Tells only whether the file parsed: it can be true with no loop running, when the engine was
    // given no tone.
    return loaded;
}

void ServerToneOutput::warmUp()
{
    // Read now, a second before the beep, so that the beep itself waits for no disk; a
    // calibration kept since (by another copy too) counts from the next test.
    readCorrections();
    if (m_engine->started()) {
        m_engine->warmUp();
    }
}

ToneStart ServerToneOutput::sndPlaySoundA(const QString &name, unsigned)
{
    if (!m_engine->started()) {
        return ToneStart::failed(ToneFailure::NoServer);
    }
    const ToneStart start = m_engine->play(QFileInfo(name).absoluteFilePath());
    if (!start.played() || !start.output()) {
        return start;
    }
    OutputUse use = *start.output();
    const double correctionMs = applyCorrection(use);
    {
        const std::lock_guard lock(m_lastLock);
        m_last = use;
    }
    const auto correction = std::chrono::round<SteadyClock::duration>(
        std::chrono::duration<double, std::milli>(correctionMs));
    return ToneStart::heardAt(start.onset() + correction, std::move(use));
}

void ServerToneOutput::readCorrections()
{
    std::map<QString, double> read =
        m_corrections ? m_corrections->all() : std::map<QString, double>();
    const std::lock_guard lock(m_lastLock);
    m_warmCorrections = std::move(read);
}

std::optional<OutputUse> ServerToneOutput::currentOutput()
{
    if (!m_engine->started()) {
        return std::nullopt;
    }
    readCorrections();
    std::optional<OutputUse> use = m_engine->current();
    if (!use) {
        return use;
    }
    applyCorrection(*use);
    // No stream on it now: what the server reported at its last beep.
    const std::lock_guard lock(m_lastLock);
    if (!use->delayKnown && m_last && m_last->key == use->key) {
        use->reportedDelayMs = m_last->reportedDelayMs;
        use->delayKnown = true;
    }
    return use;
}

std::optional<ToneFailure> ServerToneOutput::missing()
{
    if (!m_engine->started()) {
        return ToneFailure::NoServer;
    }
    return m_engine->missing();
}

void ServerToneOutput::rest()
{
    if (m_engine->started()) {
        m_engine->rest();
    }
}

ServerToneOutput::StreamState ServerToneOutput::streamState() const
{
    return m_engine->started() ? m_engine->state() : StreamState::Closed;
}

} // namespace ubrin
