#include "Statistics.h"

#include <algorithm>
#include <cmath>

namespace ubrin::history {

namespace {

bool counts(const Attempt &a)
{
    return a.outcome == Outcome::Reaction && a.delayMs >= anticipationMs;
}

} // namespace

double quantile(std::span<const double> sorted, double p)
{
    const double rank = std::clamp(p, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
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
    delays.reserve(static_cast<std::size_t>(f.reactions - f.anticipations));
    for (const Attempt &a : attempts) {
        if (a.whenMs >= sinceMs && counts(a)) {
            delays.push_back(a.delayMs);
        }
    }
    if (delays.empty()) {
        return f;
    }
    std::sort(delays.begin(), delays.end());
    const double n = static_cast<double>(delays.size());
    double sum = 0.0;
    for (const double d : delays) {
        sum += d;
    }
    const double mean = sum / n;
    f.best = delays.front();
    f.median = quantile(delays, 0.5);
    f.mean = mean;
    f.p10 = quantile(delays, 0.1);
    f.p90 = quantile(delays, 0.9);
    if (delays.size() > 1) {
        // Two passes: the deviations from the mean, not sums of squares, keep the precision.
        double squares = 0.0;
        for (const double d : delays) {
            squares += (d - mean) * (d - mean);
        }
        f.sd = std::sqrt(squares / (n - 1.0));
    }
    return f;
}

Histogram histogramOf(std::span<const Attempt> attempts, double binMs, double limitMs)
{
    Histogram h;
    h.binMs = binMs;
    h.limitMs = limitMs;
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
        ++h.bins[std::min(bin, binCount - 1)];
    }
    return h;
}

std::vector<DayFigure> dailyMedians(std::span<const Attempt> attempts, qint64 today, int days)
{
    const qint64 first = today - days + 1;
    struct DayDelay
    {
        qint64 day;
        double delayMs;
        bool operator<(const DayDelay &o) const
        {
            return day != o.day ? day < o.day : delayMs < o.delayMs;
        }
    };
    std::vector<DayDelay> picked;
    for (const Attempt &a : attempts) {
        if (!counts(a)) {
            continue;
        }
        const qint64 day = a.localDay();
        if (day >= first && day <= today) {
            picked.push_back({day, a.delayMs});
        }
    }
    std::sort(picked.begin(), picked.end());
    std::vector<DayFigure> result;
    std::vector<double> delays;
    for (std::size_t i = 0; i < picked.size();) {
        std::size_t j = i;
        delays.clear();
        while (j < picked.size() && picked[j].day == picked[i].day) {
            delays.push_back(picked[j].delayMs);
            ++j;
        }
        result.push_back({picked[i].day, quantile(delays, 0.5), qsizetype(delays.size())});
        i = j;
    }
    return result;
}

} // namespace ubrin::history
