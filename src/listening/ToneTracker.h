// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace ubrin::listening {

/// What counts as the tone on a sink's monitor, for every listener of the tests and the
/// benchmarks (tests/sound, bench/tools, and e2e/monitor.py, which reads these two lines).
/// A tenth of the tone's peak (20000): far above any resampler ripple around a null sink's
/// silence (exact zeros), and crossed within a frame or two of the tone's first sample.
inline constexpr int toneThreshold = 2000;
/// This much quiet ends a tone; tones are a second or more apart.
inline constexpr int toneEndSilenceMs = 50;

/// Finds the tones in a recording, one frame at a time: where each one starts, how long it
/// lasts and whether it has holes. A frame is the loudest channel's sample.
class ToneTracker
{
public:
    struct Tone
    {
        std::int64_t firstFrame = 0; ///< first frame at or above the threshold
        std::int64_t lastFrame = 0;  ///< last such frame
        std::int64_t longestGap = 0; ///< longest run of quiet frames inside the tone
        int peak = 0;
        /// Frames the recording lost inside the tone, or just before its first loud frame (its
        /// onset may lie there): whether such a tone is whole, or where it began, is not known.
        std::int64_t lostFrames = 0;
        std::int64_t frames() const { return lastFrame - firstFrame + 1; }
    };

    explicit ToneTracker(int sampleRate)
        : m_silenceFrames(std::int64_t(sampleRate) * toneEndSilenceMs / 1000)
    {
    }

    /// Takes the next frame. True when that frame starts a tone.
    bool feed(int sample);
    /// A tone that has ended since the last call, once.
    std::optional<Tone> takeEnded();
    /// Ends the tone under way, if any (the recording is over).
    void finish();

    std::int64_t frames() const { return m_frames; }
    /// Counts frames that the recording lost (a hole) as silence.
    void skip(std::int64_t frames);

private:
    void endToneIfQuiet();

    const std::int64_t m_silenceFrames;
    std::int64_t m_frames = 0;
    /// Frames lost since the tone's last loud frame: inside it if another loud one comes.
    std::int64_t m_lostSinceLoud = 0;
    /// The last hole: where it ended and how long it was.
    std::int64_t m_lostUntil = -1;
    std::int64_t m_lastLost = 0;
    bool m_inTone = false;
    Tone m_current;
    std::optional<Tone> m_ended;
};

} // namespace ubrin::listening
