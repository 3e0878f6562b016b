// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <QString>

#include <optional>

namespace ubrin {

/// The beep's file, in the current directory: built at start, played at every beep, deleted at
/// exit.
inline constexpr char16_t toneFileName[] = u"tempSound.wav";

/// Flag of sndPlaySoundA: play in the background and return at once.
inline constexpr unsigned SND_ASYNC = 1;

/// Why a beep could not be played.
enum class ToneFailure
{
    NoServer, ///< no sound server answers
    NoStream, ///< the server gave no playback stream in time
    NoTone,   ///< the tone file holds no playable tone
    Refused,  ///< the server refused the tone
};

/// The device a beep goes through, as the sound server names it, and what its onset takes from
/// it: the delay the server reports for it, and the calibration's correction for what it does not
/// report.
struct OutputUse
{
    /// The server's stable name of the device (PipeWire's node.name, PulseAudio's sink name): the
    /// key of its correction.
    QString key = {};
    /// The device as the server describes it to people ("Haut-parleurs intégrés"...).
    QString description = {};
    /// What the server reports between the stream and the device, in milliseconds.
    double reportedDelayMs = 0.0;
    /// The calibrated delay the report leaves out, added to the onset on this device only.
    double correctionMs = 0.0;
    /// Whether reportedDelayMs was read from a stream playing on the device; false when asked
    /// before any beep played there.
    bool delayKnown = true;
};

/// What became of a play call: the moment the tone's first sample reaches the listener, or why
/// no tone plays.
class ToneStart
{
public:
    /// output: the device it plays through, when the output knows it.
    static ToneStart heardAt(TimePoint onset, std::optional<OutputUse> output = std::nullopt)
    {
        ToneStart start(onset, ToneFailure::NoServer);
        start.m_output = std::move(output);
        return start;
    }
    static ToneStart failed(ToneFailure why) { return ToneStart(std::nullopt, why); }

    bool played() const { return m_onset.has_value(); }
    /// Only when played().
    TimePoint onset() const { return *m_onset; }
    /// Only when !played().
    ToneFailure failure() const { return m_failure; }
    /// The device it plays through; nothing when the output cannot tell (or for a failure).
    const std::optional<OutputUse> &output() const { return m_output; }

private:
    ToneStart(std::optional<TimePoint> onset, ToneFailure failure)
        : m_onset(onset), m_failure(failure)
    {
    }

    std::optional<TimePoint> m_onset;
    ToneFailure m_failure;
    std::optional<OutputUse> m_output;
};

/// Where the beep goes. The wait warms the output up about a second before the beep is due, the
/// beep plays the tone file, and the output lets the device go once the tone has played out; the
/// return to idle makes sure of it.
class ToneOutput
{
public:
    virtual ~ToneOutput() = default;
    /// Which output this is, in one word ("pulse" or "pipewire"), for the history.
    virtual QString name() const = 0;
    /// The tone file has just been built at start-up: an output that keeps the samples in
    /// memory reads them now, so that no beep waits for the disk.
    virtual void toneFileBuilt(const QString & /*path*/) {}
    /// The beep is due in about a second: get ready to play with as little latency as possible.
    virtual void warmUp() = 0;
    /// Starts the tone file playing, whole, and returns as soon as it is under way, with the
    /// moment its first sample reaches the listener on the monotonic clock. An output that is not
    /// ready waits for it a bounded time; one that cannot play says why.
    virtual ToneStart sndPlaySoundA(const QString &name, unsigned flags) = 0;
    /// Why a beep asked for now could not play, found without waiting more than a moment: at the
    /// start of a test, so that the user hears of it before the wait rather than after. Nothing
    /// when it could, or when the output cannot tell yet.
    virtual std::optional<ToneFailure> missing() { return std::nullopt; }
    /// The device a beep asked for now would go to (where the desktop sends sound), with the
    /// delay last reported for it and its correction; nothing when the output cannot tell yet.
    virtual std::optional<OutputUse> currentOutput() { return std::nullopt; }
    /// No beep is due any more: release the device once anything playing has finished.
    virtual void rest() = 0;
};

} // namespace ubrin
