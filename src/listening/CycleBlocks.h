// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ubrin::listening {

/// Lays the cycles PipeWire hands a recording end to end, each dated by the graph's clock, so
/// that every frame keeps its place: a cycle that never reached the recording (the listener woke
/// too late for it) leaves a gap of half a cycle or more in the dates, and one that came flagged
/// empty or corrupted (the sink found the last cycle's data still untaken, and gave nothing for
/// this one) holds zeros in place of what played. Either is handed on as a hole of its length,
/// never as silence.
class CycleBlocks
{
public:
    /// frames is null for a hole of count frames; playedNs: when the first frame was played.
    using Handler =
        std::function<void(const std::int16_t *frames, std::size_t count, std::int64_t playedNs)>;

    CycleBlocks(int rate, Handler handler) : m_rate(rate), m_handler(std::move(handler)) {}

    /// One cycle's frames, its chunk's flags (SPA_CHUNK_FLAG_*) and when its first frame played.
    void take(const std::int16_t *frames, std::size_t count, std::uint32_t chunkFlags,
              std::int64_t playedNs);

private:
    const int m_rate;
    Handler m_handler;
    /// When the frame after the last one handed over was played; 0 before the first.
    std::int64_t m_nextNs = 0;
};

} // namespace ubrin::listening
