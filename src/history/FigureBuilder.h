// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ubrin::history {

/// The same as quantile() over values sorted, for each of ps in ascending order, but values are
/// only partly reordered: each rank is selected among those above the one before.
template <std::size_t N>
std::array<double, N> selectedQuantiles(std::vector<double> &values,
                                        const std::array<double, N> &ps)
{
    std::array<double, N> result{};
    auto from = values.begin();
    for (std::size_t i = 0; i < N; ++i) {
        const double rank = std::clamp(ps[i], 0.0, 1.0) * static_cast<double>(values.size() - 1);
        const auto below = static_cast<std::size_t>(std::floor(rank));
        const auto at = values.begin() + static_cast<std::ptrdiff_t>(below);
        if (at >= from) {
            std::nth_element(from, at, values.end());
            from = at + 1;
        }
        const double low = *at;
        // Everything after the selected rank is no smaller: the next rank is the least of them.
        const double high =
            below + 1 < values.size() ? *std::min_element(at + 1, values.end()) : low;
        result[i] = low + (high - low) * (rank - static_cast<double>(below));
    }
    return result;
}

/// Counts the attempts it is given and keeps their times, then works out the figures: one per
/// group of attempts, fed in a single pass over them.
class FigureBuilder
{
public:
    void add(const Attempt &a)
    {
        switch (a.outcome) {
        case Outcome::Reaction:
            ++m_f.reactions;
            if (a.delayMs < anticipationMs) {
                ++m_f.anticipations;
            } else {
                m_delays.push_back(a.delayMs);
                if (a.delayMs >= lapseMs) {
                    ++m_f.slowReactions;
                }
            }
            break;
        case Outcome::FalseStart:
            ++m_f.earlyPresses;
            break;
        case Outcome::Timeout:
            ++m_f.timeouts;
            break;
        }
    }

    void reserve(std::size_t n) { m_delays.reserve(n); }

    /// The figures of what was added; the times are reordered.
    Figures finish();

private:
    Figures m_f;
    std::vector<double> m_delays;
};

} // namespace ubrin::history
