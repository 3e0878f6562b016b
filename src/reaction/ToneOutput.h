#pragma once

#include "Clock.h"

#include <QString>

namespace ubrin {

/// The beep's file, in the current directory: built at start, played at every beep, deleted at
/// exit.
inline constexpr char16_t toneFileName[] = u"tempSound.wav";

/// Flag of sndPlaySoundA: play in the background and return at once.
inline constexpr unsigned SND_ASYNC = 1;

/// Where the beep goes. The wait warms the output up about a second before the beep is due, the
/// beep plays the tone file, and the return to idle lets the output rest once the tone has played
/// out.
class ToneOutput
{
public:
    virtual ~ToneOutput() = default;
    /// The tone file has just been built at start-up: an output that keeps the samples in
    /// memory reads them now, so that no beep waits for the disk.
    virtual void toneFileBuilt(const QString & /*path*/) {}
    /// The beep is due in about a second: get ready to play with as little latency as possible.
    virtual void warmUp() = 0;
    /// Starts the tone file playing and returns at once. The result is the moment the tone's
    /// first sample is expected to reach the listener, on the monotonic clock; an output that
    /// cannot tell returns the moment of the call.
    virtual TimePoint sndPlaySoundA(const QString &name, unsigned flags) = 0;
    /// The test is back to idle: release the device once anything playing has finished.
    virtual void rest() = 0;
};

/// An output that plays nothing, for a machine without sound.
class SilentToneOutput final : public ToneOutput
{
public:
    explicit SilentToneOutput(const Clock &clock) : m_clock(clock) {}
    void warmUp() override {}
    TimePoint sndPlaySoundA(const QString &, unsigned) override { return m_clock.now(); }
    void rest() override {}

private:
    const Clock &m_clock;
};

} // namespace ubrin
