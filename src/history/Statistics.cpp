/*
 * Turns a list of attempts into the figures shown to the user: counts and time statistics, a
 * histogram of delays, and one median per day. Each function makes its own passes over the
 * attempts and shares no state with the others, so they can be called in any order. Time
 * statistics and daily medians keep the reactions that counts() accepts, while the histogram takes
 * anticipations too. Delays are copied into scratch vectors first, because the quantile selection
 * reorders what it is given.
 */
#include "Statistics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ubrin::history {

namespace {

// The bound is inclusive: a reaction of exactly 100 ms is timed, one of 99.9 ms is an
// anticipation.
bool counts(const Attempt &a)
{
    return a.outcome == Outcome::Reaction && a.delayMs >= anticipationMs;
}

/// The same as quantile() over values sorted, for each of ps in ascending order, but values are
/// only partly reordered: each rank is selected among those above the one before.
template <std::size_t N>
std::array<double, N> selectedQuantiles(std::vector<double> &values,
                                        const std::array<double, N> &ps)
{
    std::array<double, N> result{};
    auto from = values.begin();
    for (std::size_t i = 0; i < N; ++i) {
        // values must not be empty: size() - 1 would wrap around. With 5 values, 0.9 gives rank
        // 3.6, so the result lies 0.6 of the way from index 3 to index 4.
        const double rank = std::clamp(ps[i], 0.0, 1.0) * static_cast<double>(values.size() - 1);
        const auto below = static_cast<std::size_t>(std::floor(rank));
        const auto at = values.begin() + static_cast<std::ptrdiff_t>(below);
        // Two quantiles can fall on the same rank: with 2 values, 0.1 and 0.5 both start from
        // index 0. That value is already in place, so nothing is selected again.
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

} // namespace

double quantile(std::span<const double> sorted, double p)
{
    const double rank = std::clamp(p, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    // At p = 1 below is already the last index, and this keeps above from running past it.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double fraction = rank - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

Figures figuresOf(std::span<const Attempt> attempts, qint64 sinceMs)
{
    Figures f;
    std::vector<double> delays;
    for (const Attempt &a : attempts) {
        if (a.whenMs < sinceMs) {
            continue;
        }
        switch (a.outcome) {
        case Outcome::Reaction:
            ++f.reactions;
            if (a.delayMs < anticipationMs) {
                ++f.anticipations;
            }
            break;
        case Outcome::FalseStart:
            ++f.falseStarts;
            break;
        case Outcome::Timeout:
            ++f.timeouts;
            break;
        }
    }
    // The first pass has counted exactly the delays the second one keeps, so the vector is
    // allocated once.
    delays.reserve(static_cast<std::size_t>(f.reactions - f.anticipations));
    for (const Attempt &a : attempts) {
        if (a.whenMs >= sinceMs && counts(a)) {
            delays.push_back(a.delayMs);
        }
    }
    // Without a timed reaction the counts are still returned and the times stay unset; the mean
    // and quantiles below need at least one value.
    if (delays.empty()) {
        return f;
    }
    const double n = static_cast<double>(delays.size());
    double sum = 0.0;
    for (const double d : delays) {
        sum += d;
    }
    const double mean = sum / n;
    f.best = *std::min_element(delays.begin(), delays.end());
    f.mean = mean;
    // A million reactions: selecting the ranks is several times cheaper than sorting them all.
    const auto [p10, median, p90] = selectedQuantiles(delays, std::array{0.1, 0.5, 0.9});
    f.p10 = p10;
    f.median = median;
    f.p90 = p90;
    if (delays.size() > 1) {
        // Two passes: the deviations from the mean, not sums of squares, keep the precision.
        double squares = 0.0;
        for (const double d : delays) {
            squares += (d - mean) * (d - mean);
        }
        // For 200, 300 and 400 ms the mean is 300, the squares add up to 20000, and the square
        // root of 20000 / 2 is 100.
        f.sd = std::sqrt(squares / (n - 1.0));
    }
    return f;
}

Histogram histogramOf(std::span<const Attempt> attempts, double binMs, double limitMs)
{
    Histogram h;
    h.binMs = binMs;
    h.limitMs = limitMs;
    // Rounded up, so a limit that is no multiple of binMs gets a last, partial bin: 25 ms in bins
    // of 10 makes 3.
    const auto binCount = static_cast<std::size_t>(std::ceil(limitMs / binMs));
    h.bins.assign(binCount, 0);
    for (const Attempt &a : attempts) {
        if (a.outcome != Outcome::Reaction) {
            continue;
        }
        if (a.delayMs >= limitMs) {
            ++h.overflow;
            continue;
        }
        const auto bin = static_cast<std::size_t>(a.delayMs / binMs);
        // 237.4 ms in bins of 10 goes to bin 23. The cap keeps a delay just under the limit in the
        // last bin should the division round up.
        ++h.bins[std::min(bin, binCount - 1)];
    }
    return h;
}

std::vector<DayFigure> dailyMedians(std::span<const Attempt> attempts, qint64 today, int days)
{
    // today is one of the days: with today at 20000 and 90 days, the first is 19911. With days at
    // 0 or less, first is after today, so no attempt passes the range test and the empty perDay is
    // never indexed.
    const qint64 first = today - days + 1;
    std::vector<std::vector<double>> perDay(static_cast<std::size_t>(std::max(days, 0)));
    for (const Attempt &a : attempts) {
        if (!counts(a)) {
            continue;
        }
        const qint64 day = a.localDay();
        if (day >= first && day <= today) {
            perDay[static_cast<std::size_t>(day - first)].push_back(a.delayMs);
        }
    }
    std::vector<DayFigure> result;
    for (std::size_t i = 0; i < perDay.size(); ++i) {
        std::vector<double> &delays = perDay[i];
        if (!delays.empty()) {
            result.push_back({first + static_cast<qint64>(i),
                              selectedQuantiles(delays, std::array{0.5})[0],
                              static_cast<qsizetype>(delays.size())});
        }
    }
    return result;
}

} // namespace ubrin::history
