// SPDX-License-Identifier: GPL-3.0-or-later
#include "CycleBlocks.h"

#include <spa/buffer/buffer.h>

namespace ubrin::listening {

void CycleBlocks::take(const std::int16_t *frames, std::size_t count, std::uint32_t chunkFlags,
                       std::int64_t playedNs)
{
    if (count == 0) {
        return;
    }
    if (m_nextNs != 0) {
        // Rounded to the frame: the graph's dates jitter by less than one. A recording at
        // another rate than the graph's gets a frame more or less than the cycle's length now
        // and then from its resampler; a cycle that never came is a whole cycle missing.
        const std::int64_t lost = ((playedNs - m_nextNs) * m_rate + 500'000'000) / 1'000'000'000;
        if (lost > 0 && 2 * lost >= std::int64_t(count)) {
            m_handler(nullptr, std::size_t(lost), m_nextNs);
        }
    }
    const bool empty = (chunkFlags & (SPA_CHUNK_FLAG_EMPTY | SPA_CHUNK_FLAG_CORRUPTED)) != 0;
    m_handler(empty ? nullptr : frames, count, playedNs);
    m_nextNs = playedNs + std::int64_t(count) * 1'000'000'000 / m_rate;
}

} // namespace ubrin::listening
