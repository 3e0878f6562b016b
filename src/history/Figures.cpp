// SPDX-License-Identifier: GPL-3.0-or-later
#include "Figures.h"

#include "FigureBuilder.h"

#include "WaitRangeOptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <random>

namespace ubrin::history {

namespace {

// The same rule as FigureBuilder::add() applies to the times it keeps, so timedDelays() and
// dailyMedians() take their medians over the same reactions as Figures does. The two must change
// together.
bool counts(const Attempt &a)
{
    return a.outcome == Outcome::Reaction && a.delayMs >= anticipationMs;
}

} // namespace

// With five values and p = 0.9 the rank is 3.6, so the result lies six tenths of the way from
// sorted[3] to sorted[4]. On an empty span size() - 1 would wrap around, hence the caller's duty
// to pass at least one value.
double quantile(std::span<const double> sorted, double p)
{
    const double rank = std::clamp(p, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    // At p = 1, or with a single value, below is already the last index; the cap keeps the read
    // inside the span, and the fraction is then 0.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double fraction = rank - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

// The three percentages give nothing rather than 0 when their denominator is 0. Take 10 reactions,
// of which 1 is an anticipation and 2 are slow, with 1 early press and 1 time-out: 3 lapses among
// 10 valid stimuli make 30 %.
std::optional<double> Figures::lapsePercent() const
{
    return validStimuli() > 0 ? std::optional(100.0 * double(lapses()) / double(validStimuli()))
                              : std::nullopt;
}

// Divides by all the attempts, not by the valid stimuli as lapsePercent() does, since false starts
// are not among those.
std::optional<double> Figures::falseStartPercent() const
{
    return attempts() > 0 ? std::optional(100.0 * double(falseStarts()) / double(attempts()))
                          : std::nullopt;
}

std::optional<double> Figures::performanceScore() const
{
    return attempts() > 0
               ? std::optional(100.0 - 100.0 * double(lapsesAndFalseStarts()) / double(attempts()))
               : std::nullopt;
}

namespace {

/// What an attempt of a range was written with: the menu's mode and longest wait.
struct RangeKey
{
    Range range;
    Mode mode;
    qint32 maxWaitS;
};

/// The history's ranges as the options menu defines them, its one home for their waits and
/// modes.
const std::array<RangeKey, ranges.size()> &rangeKeys()
{
    using Offered = WaitRangeOptions::Range;
    // Built once, on the first call, then shared by every rangeOf() lookup. The dereference relies
    // on modeOf() giving a mode for each of the four options.
    static const std::array<RangeKey, ranges.size()> keys = [] {
        const auto key = [](Range range, Offered offered) {
            return RangeKey{range, *modeOf(WaitRangeOptions::modeOf(offered)),
                            WaitRangeOptions::secondsOf(offered)};
        };
        // Each key carries its own Range, so the order here is free, but the number of keys has to
        // equal ranges.size() for the array to convert.
        return std::array{
            key(Range::Rapide12, Offered::Seconds12),
            key(Range::Reelle300, Offered::Minutes5),
            key(Range::Reelle3600, Offered::Hour1),
            key(Range::Reelle21600, Offered::Hours6),
        };
    }();
    return keys;
}

} // namespace

std::optional<Range> rangeOf(const Attempt &a)
{
    // Both the mode and the longest wait must match exactly; an attempt that fits no key still
    // counts in the overall figures of figuresByRange().
    for (const RangeKey &key : rangeKeys()) {
        if (a.mode == key.mode && a.maxWaitS == key.maxWaitS) {
            return key.range;
        }
    }
    return std::nullopt;
}

Figures FigureBuilder::finish()
{
    Figures f = m_f;
    std::vector<double> &delays = m_delays;
    // With no timed reaction the counts are still returned and the times stay unset; the steps
    // below all need at least one value.
    if (delays.empty()) {
        return f;
    }
    const double n = static_cast<double>(delays.size());
    double sum = 0.0;
    double speeds = 0.0;
    for (const double d : delays) {
        sum += d;
        // add() keeps out delays under anticipationMs, so no zero reaches this division. Speeds
        // are averaged one by one: 200 ms and 500 ms give (5 + 2) / 2 = 3.5, not 1000 / 350 =
        // 2.86.
        speeds += 1000.0 / d;
    }
    const double mean = sum / n;
    f.best = *std::min_element(delays.begin(), delays.end());
    f.mean = mean;
    f.speed = speeds / n;
    if (delays.size() > 1) {
        // Two passes: the deviations from the mean, not sums of squares, keep the precision.
        double squares = 0.0;
        for (const double d : delays) {
            squares += (d - mean) * (d - mean);
        }
        f.sd = std::sqrt(squares / (n - 1.0));
    }
    // A million reactions: selecting the ranks is several times cheaper than sorting them.
    const auto [p10, median, p90] = selectedQuantiles(delays, std::array{0.1, 0.5, 0.9});
    f.p10 = p10;
    f.median = median;
    f.p90 = p90;
    // A tenth of the reactions, rounded down, and at least one. The ranks of p10 and p90
    // are in place already, everything below and above them on its side: the tenths are
    // selected among those only (and not at all when the ranks are where they end).
    const std::size_t count = delays.size();
    const auto tenth = std::max<std::size_t>(1, count / 10);
    f.tenthCount = static_cast<qsizetype>(tenth);
    // Has to give the same rank as selectedQuantiles() does, because the selections below rely on
    // the partitions that call left around p10 and p90.
    const auto rankOf = [count](double p) {
        return static_cast<std::size_t>(std::floor(p * static_cast<double>(count - 1)));
    };
    const auto speedOf = [](auto from, auto to) {
        double total = 0.0;
        for (auto it = from; it != to; ++it) {
            total += 1000.0 / *it;
        }
        return total / static_cast<double>(to - from);
    };
    const auto meanOf = [](auto from, auto to) {
        double total = 0.0;
        for (auto it = from; it != to; ++it) {
            total += *it;
        }
        return total / static_cast<double>(to - from);
    };
    const auto begin = delays.begin();
    const auto p10At = begin + static_cast<std::ptrdiff_t>(rankOf(0.1));
    const auto cut = begin + static_cast<std::ptrdiff_t>(tenth);
    // With 20 delays the tenth is 2 and p10 sits at index 1, so the first two are already the
    // fastest. With 11, the tenth is 1 but p10 sits at index 1: the least is then selected within
    // the first two only, which leaves the p90 partition untouched.
    if (cut - 1 != p10At) {
        std::nth_element(begin, cut - 1, cut - 1 < p10At ? p10At + 1 : delays.end());
    }
    f.fastestTenthMs = meanOf(begin, cut);
    const auto p90At = begin + static_cast<std::ptrdiff_t>(rankOf(0.9));
    const auto slowCut = delays.end() - static_cast<std::ptrdiff_t>(tenth);
    // With 20 delays p90 sits at index 17 and the slowest two start at 18, so nothing is left to
    // do. With 15, p90 sits at 12 and the slowest one at 14: it is selected from index 13 on. A
    // single delay has p90At equal to slowCut, and the selection then starts from begin.
    if (slowCut - 1 != p90At) {
        std::nth_element(slowCut > p90At ? p90At + 1 : begin, slowCut, delays.end());
    }
    f.slowestTenthSpeed = speedOf(slowCut, delays.end());
    return f;
}

Figures figuresOf(std::span<const Attempt> attempts, qint64 sinceMs)
{
    FigureBuilder builder;
    // An upper bound: false starts, time-outs and attempts before sinceMs take no slot.
    builder.reserve(attempts.size());
    for (const Attempt &a : attempts) {
        if (a.whenMs >= sinceMs) {
            builder.add(a);
        }
    }
    return builder.finish();
}

std::array<Figures, 1 + ranges.size()> figuresByRange(std::span<const Attempt> attempts,
                                                      const Selection &selection)
{
    std::array<FigureBuilder, 1 + ranges.size()> builders;
    for (const Attempt &a : attempts) {
        if (!selection.takes(a)) {
            continue;
        }
        builders[0].add(a);
        if (const auto range = rangeOf(a)) {
            // Slot 0 holds the whole selection, so a range's slot is its enumerator plus one. This
            // needs the Range values to run from 0 without gaps.
            builders[1 + static_cast<std::size_t>(*range)].add(a);
        }
    }
    std::array<Figures, 1 + ranges.size()> result;
    // Each group's ranks are selected apart: on a long history, side by side.
    std::vector<std::future<void>> others;
    // Each task touches only its own builder and its own result slot, so no lock is needed.
    // Deferred tasks run in get() on this thread. The futures are declared after the arrays the
    // tasks refer to, so they are destroyed first, and waiting for a running task happens while
    // those arrays still exist.
    for (std::size_t i = 1; i < builders.size(); ++i) {
        others.push_back(
            std::async(attempts.size() > 100'000 ? std::launch::async : std::launch::deferred,
                       [&, i] { result[i] = builders[i].finish(); }));
    }
    result[0] = builders[0].finish();
    for (std::future<void> &other : others) {
        other.get();
    }
    return result;
}

std::vector<double> timedDelays(std::span<const Attempt> attempts, const Selection &selection)
{
    std::vector<double> delays;
    for (const Attempt &a : attempts) {
        if (counts(a) && selection.takes(a)) {
            delays.push_back(a.delayMs);
        }
    }
    return delays;
}

namespace {

// Reorders values, which must not be empty.
double medianOf(std::vector<double> &values)
{
    return selectedQuantiles(values, std::array{0.5})[0];
}

/// The median of a resample of draws values of from, with replacement.
double resampledMedian(std::span<const double> from, std::size_t draws, std::mt19937_64 &random,
                       std::vector<double> &scratch)
{
    // The modulo's bias is below 1e-14 for a few thousand values: far under the interval's own
    // precision, and the same on every machine (std::uniform_int_distribution is not).
    scratch.resize(draws);
    // Every slot is overwritten, so what an earlier call left in scratch, and in what order, does
    // not matter.
    for (double &value : scratch) {
        value = from[static_cast<std::size_t>(random() % from.size())];
    }
    return medianOf(scratch);
}

} // namespace

std::optional<MedianDifference> compareMedians(std::span<const double> shown,
                                               std::span<const double> other)
{
    if (shown.empty() || other.empty()) {
        return std::nullopt;
    }
    // The medians are selected in a copy because selection reorders its input; the same buffer
    // then serves as scratch for the resamples.
    std::vector<double> copy(shown.begin(), shown.end());
    const double shownMedian = medianOf(copy);
    copy.assign(other.begin(), other.end());
    const double otherMedian = medianOf(copy);
    MedianDifference result;
    result.differenceMs = shownMedian - otherMedian;
    const std::size_t shownDraws = std::min(shown.size(), bootstrapMostDraws);
    const std::size_t otherDraws = std::min(other.size(), bootstrapMostDraws);
    // One generator feeds both sets in turn, so the order of the two draws in the loop is part of
    // what makes the interval repeatable.
    std::mt19937_64 random(bootstrapSeed);
    std::vector<double> differences;
    differences.reserve(bootstrapResamples);
    for (int i = 0; i < bootstrapResamples; ++i) {
        const double a = resampledMedian(shown, shownDraws, random, copy);
        const double b = resampledMedian(other, otherDraws, random, copy);
        differences.push_back(a - b);
    }
    std::sort(differences.begin(), differences.end());
    // With 2000 sorted differences the rank is 0.025 × 1999 = 49.975, just short of index 50.
    double low = quantile(differences, 0.025);
    double high = quantile(differences, 0.975);
    if (shownDraws < shown.size() || otherDraws < other.size()) {
        // The spread of a median shrinks as the square root of the draws: back to the sets'
        // own sizes, the smaller set's ratio deciding (the wider, so the safer of the two).
        const double ratio = std::sqrt(std::max(double(shownDraws) / double(shown.size()),
                                                double(otherDraws) / double(other.size())));
        // The ends move towards the measured difference. For two sets of 20,000 the ratio is √0.25
        // = 0.5, so a difference of 10 with a low end of 4 gets 7. If one set was drawn at its
        // full size, the ratio is 1 and the interval keeps its width.
        low = result.differenceMs + (low - result.differenceMs) * ratio;
        high = result.differenceMs + (high - result.differenceMs) * ratio;
    }
    result.lowMs = low;
    result.highMs = high;
    return result;
}

Histogram histogramOf(std::span<const Attempt> attempts, double binMs, double limitMs,
                      const Selection &selection)
{
    Histogram h;
    h.binMs = binMs;
    h.limitMs = limitMs;
    // Rounded up, so a limit that is no multiple of binMs gets a narrower last bin: 1000 over 300
    // gives 4 bins, the last from 900 to 1000.
    const auto binCount = static_cast<std::size_t>(std::ceil(limitMs / binMs));
    h.bins.assign(binCount, 0);
    for (const Attempt &a : attempts) {
        if (a.outcome != Outcome::Reaction || !selection.takes(a)) {
            continue;
        }
        if (a.delayMs >= limitMs) {
            ++h.overflow;
            continue;
        }
        const auto bin = static_cast<std::size_t>(a.delayMs / binMs);
        // A delay just under the limit may round up to binCount in the division; the cap keeps it
        // in the last bin.
        ++h.bins[std::min(bin, binCount - 1)];
    }
    return h;
}

// Day 0 gives 3, Thursday when Monday is 0. The second modulo brings days before 1970 into 0 to 6:
// day -4 gives 6, a Sunday.
int weekdayOf(qint64 day)
{
    // 1 January 1970 was a Thursday.
    return static_cast<int>(((day + 3) % 7 + 7) % 7);
}

WhenFigures whenFiguresOf(std::span<const Attempt> attempts, const Selection &selection)
{
    std::array<FigureBuilder, hourBandCount> bands;
    std::array<FigureBuilder, 7> weekdays;
    constexpr qint64 msPerHour = 3'600'000;
    for (const Attempt &a : attempts) {
        if (!selection.takes(a)) {
            continue;
        }
        const qint64 local = a.whenMs + qint64(a.offsetS) * 1000;
        const auto hour = static_cast<int>(((local / msPerHour) % 24 + 24) % 24);
        // The first edge above the hour ends its band: for 13 that is 18, at index 3, so the band
        // is 2. An hour equal to an edge opens the band that starts there.
        const auto band = std::upper_bound(hourBandEdges.begin(), hourBandEdges.end(), hour) -
                          hourBandEdges.begin() - 1;
        bands[static_cast<std::size_t>(band)].add(a);
        // The hour comes from the attempt's end but the weekday from dayOf(): an attempt at 00:10
        // in a session known to have started on Monday at 23:50 counts in the night band and under
        // Monday.
        weekdays[static_cast<std::size_t>(weekdayOf(dayOf(a, selection.sessionDays)))].add(a);
    }
    WhenFigures result;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        result.byHourBand[i] = bands[i].finish();
    }
    for (std::size_t i = 0; i < weekdays.size(); ++i) {
        result.byWeekday[i] = weekdays[i].finish();
    }
    return result;
}

std::vector<DayFigure> dailyMedians(std::span<const Attempt> attempts, qint64 today, int days,
                                    std::span<const qint64> sessionDays)
{
    // Today is included: today = 100 and days = 7 start at 94. With days at 0 or less, first is
    // past today, so no attempt passes the range check and the empty vectors are never indexed.
    const qint64 first = today - days + 1;
    std::vector<std::vector<double>> perDay(static_cast<std::size_t>(std::max(days, 0)));
    std::vector<qsizetype> reactionsPerDay(perDay.size(), 0);
    for (const Attempt &a : attempts) {
        if (a.outcome != Outcome::Reaction) {
            continue;
        }
        const qint64 day = dayOf(a, sessionDays);
        if (day >= first && day <= today) {
            ++reactionsPerDay[static_cast<std::size_t>(day - first)];
            if (counts(a)) {
                perDay[static_cast<std::size_t>(day - first)].push_back(a.delayMs);
            }
        }
    }
    std::vector<DayFigure> result;
    for (std::size_t i = 0; i < perDay.size(); ++i) {
        std::vector<double> &delays = perDay[i];
        // A day with anticipations alone has reactions but no median, so it gets no entry.
        if (!delays.empty()) {
            result.push_back({first + static_cast<qint64>(i),
                              selectedQuantiles(delays, std::array{0.5})[0],
                              static_cast<qsizetype>(delays.size()), reactionsPerDay[i]});
        }
    }
    return result;
}

} // namespace ubrin::history
