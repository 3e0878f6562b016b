// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneTracker.h"

#include <algorithm>
#include <cstdlib>

namespace ubrin::listening {

bool ToneTracker::feed(int sample)
{
    // The index is taken before any early return, so quiet frames advance the count too and
    // positions stay true to the recording.
    const std::int64_t index = m_frames++;
    const int magnitude = std::abs(sample);
    if (magnitude < toneThreshold) {
        endToneIfQuiet();
        return false;
    }
    if (m_inTone) {
        // Loud frames at 100 and 105 leave a gap of 4. Frames counted by skip() widen the gap as
        // quiet ones do.
        m_current.longestGap = std::max(m_current.longestGap, index - m_current.lastFrame - 1);
        m_current.lastFrame = index;
        m_current.peak = std::max(m_current.peak, magnitude);
        m_current.lostFrames += m_lostSinceLoud;
        m_lostSinceLoud = 0;
        return false;
    }
    m_inTone = true;
    // A tone's first samples may lie under the threshold for a frame or two.
    constexpr std::int64_t rampFrames = 2;
    // m_lostUntil is the first index after the hole: for a hole ending at 1000, a tone starting at
    // 1002 is charged with it, one starting at 1003 is not.
    const bool lostAtOnset = m_lostUntil >= 0 && index - m_lostUntil <= rampFrames;
    m_current = Tone{index, index, 0, magnitude, lostAtOnset ? m_lastLost : 0};
    m_lostSinceLoud = 0;
    return true;
}

void ToneTracker::skip(std::int64_t frames)
{
    m_frames += frames;
    m_lostSinceLoud += m_inTone ? frames : 0;
    m_lostUntil = m_frames;
    m_lastLost = frames;
    endToneIfQuiet();
}

void ToneTracker::endToneIfQuiet()
{
    // At 48000 frames per second the limit is 2400: a tone last loud at frame 100 ends on quiet
    // frame 2500.
    if (m_inTone && m_frames - 1 - m_current.lastFrame >= m_silenceFrames) {
        m_inTone = false;
        // There is room for one ended tone, so takeEnded() must be called before the next one
        // ends.
        m_ended = m_current;
    }
}

void ToneTracker::finish()
{
    if (m_inTone) {
        m_inTone = false;
        m_ended = m_current;
    }
}

std::optional<ToneTracker::Tone> ToneTracker::takeEnded()
{
    std::optional<Tone> ended = m_ended;
    m_ended.reset();
    return ended;
}

} // namespace ubrin::listening
