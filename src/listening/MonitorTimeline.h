// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace ubrin::listening {

/// When each recorded frame was played, on the monotonic clock. Every read of the recording
/// gives one estimate of when frame 0 was played (from the server's timing report); single
/// reports jitter, and the null sink runs on the monotonic clock itself, so the median of the
/// recent estimates holds. Recent only: the first reports of a new recording are off by up to
/// a second, and a frame lost by the recording shifts every later one.
class MonitorTimeline
{
public:
    MonitorTimeline(int rate, std::size_t window) : m_rate(rate), m_window(window) {}

    /// The frame at index (counted from the recording's start) was played at playedNs.
    void addEstimate(std::int64_t index, std::int64_t playedNs)
    {
        m_estimates.push_back(playedNs - index * 1'000'000'000 / m_rate);
        if (m_estimates.size() > m_window) {
            m_estimates.pop_front();
        }
    }

    std::size_t estimates() const { return m_estimates.size(); }

    /// How far apart the recent estimates lie, in nanoseconds: large while the server's reports
    /// still settle (for about a second after the recording starts).
    std::int64_t spread() const
    {
        const auto [low, high] = std::minmax_element(m_estimates.begin(), m_estimates.end());
        return m_estimates.empty() ? 0 : *high - *low;
    }

    /// When the frame at index was played, in nanoseconds.
    std::int64_t playedAt(std::int64_t index) const
    {
        std::vector<std::int64_t> sorted(m_estimates.begin(), m_estimates.end());
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
        std::nth_element(sorted.begin(), middle, sorted.end());
        return *middle + index * 1'000'000'000 / m_rate;
    }

private:
    const std::int64_t m_rate;
    const std::size_t m_window;
    std::deque<std::int64_t> m_estimates;
};

} // namespace ubrin::listening
