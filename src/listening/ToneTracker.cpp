// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneTracker.h"

#include <algorithm>
#include <cstdlib>

namespace ubrin::listening {

bool ToneTracker::feed(int sample)
{
    const std::int64_t index = m_frames++;
    const int magnitude = std::abs(sample);
    if (magnitude < toneThreshold) {
        endToneIfQuiet();
        return false;
    }
    if (m_inTone) {
        m_current.longestGap = std::max(m_current.longestGap, index - m_current.lastFrame - 1);
        m_current.lastFrame = index;
        m_current.peak = std::max(m_current.peak, magnitude);
        return false;
    }
    m_inTone = true;
    m_current = Tone{index, index, 0, magnitude};
    return true;
}

void ToneTracker::skip(std::int64_t frames)
{
    m_frames += frames;
    endToneIfQuiet();
}

void ToneTracker::endToneIfQuiet()
{
    if (m_inTone && m_frames - 1 - m_current.lastFrame >= m_silenceFrames) {
        m_inTone = false;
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
