#pragma once

#include "Attempt.h"

#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace ubrin::history {

/// Reactions faster than this are anticipations: counted apart, left out of the figures.
inline constexpr double anticipationMs = 100.0;

/// The figures of a set of attempts. Times are in milliseconds, over the reactions of
/// anticipationMs and more; nothing where there is no such reaction (or, for the standard
/// deviation, fewer than two).
struct Figures
{
    qsizetype reactions = 0;
    qsizetype falseStarts = 0;
    qsizetype timeouts = 0;
    /// Reactions under anticipationMs, included in reactions.
    qsizetype anticipations = 0;
    std::optional<double> best;
    std::optional<double> median;
    std::optional<double> mean;
    /// Sample standard deviation (n − 1).
    std::optional<double> sd;
    std::optional<double> p10;
    std::optional<double> p90;

    qsizetype attempts() const { return reactions + falseStarts + timeouts; }
};

/// The p-quantile (0 ≤ p ≤ 1) of values sorted ascending, interpolating between the two
/// nearest ranks (rank p·(n − 1)); values must not be empty.
double quantile(std::span<const double> sorted, double p);

/// The figures of the attempts that ended at sinceMs (UTC milliseconds) or later.
Figures figuresOf(std::span<const Attempt> attempts,
                  qint64 sinceMs = std::numeric_limits<qint64>::min());

/// Reaction times in bins of binMs from 0 up to limitMs, and the slower ones in overflow.
struct Histogram
{
    double binMs = 10.0;
    double limitMs = 1000.0;
    std::vector<qsizetype> bins;
    qsizetype overflow = 0;
};

/// Every reaction, anticipations included, so that they show at the left end.
Histogram histogramOf(std::span<const Attempt> attempts, double binMs = 10.0,
                      double limitMs = 1000.0);

/// The median of one day's reactions (anticipations left out) and how many there were.
struct DayFigure
{
    /// Days since 1970-01-01, the day as lived where the attempts were made.
    qint64 day = 0;
    double medianMs = 0.0;
    qsizetype count = 0;
};

/// One entry per day with reactions among the days last days ending with today, oldest first.
std::vector<DayFigure> dailyMedians(std::span<const Attempt> attempts, qint64 today, int days = 90);

} // namespace ubrin::history
