#pragma once

#include <cstdint>
#include <optional>

namespace ubrin::bench {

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
    };

    /// threshold: the magnitude a frame needs to count as tone; silenceFrames: how many quiet
    /// frames end a tone (and must come before the next one).
    ToneTracker(int threshold, std::int64_t silenceFrames)
        : m_threshold(threshold), m_silenceFrames(silenceFrames)
    {
    }

    /// Takes the next frame. True when that frame starts a tone.
    bool feed(int sample);
    /// A tone that has ended since the last call, once.
    std::optional<Tone> takeEnded();

    std::int64_t frames() const { return m_frames; }
    /// Counts frames that the recording lost (a hole) as silence.
    void skip(std::int64_t frames);

private:
    void endToneIfQuiet();

    const int m_threshold;
    const std::int64_t m_silenceFrames;
    std::int64_t m_frames = 0;
    bool m_inTone = false;
    Tone m_current;
    std::optional<Tone> m_ended;
};

} // namespace ubrin::bench
