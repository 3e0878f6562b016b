// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Attempt.h"

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace ubrin::history {

/// Reactions faster than this are anticipations: false starts, as vigilance tests count them,
/// and left out of the times.
inline constexpr double anticipationMs = 100.0;

/// Reactions this slow or slower are lapses of attention, as time-outs are.
inline constexpr double lapseMs = 500.0;

/// The wait ranges the program offers, by mode and longest wait.
enum class Range : quint8
{
    Rapide12,
    Reelle300,
    Reelle3600,
    Reelle21600
};
inline constexpr std::array<Range, 4> ranges{Range::Rapide12, Range::Reelle300, Range::Reelle3600,
                                             Range::Reelle21600};

/// The range an attempt ran with; nothing for a range this version does not offer.
std::optional<Range> rangeOf(const Attempt &attempt);

/// A day no session started on: the session column of older lines, or one that does not read.
inline constexpr qint64 noDay = std::numeric_limits<qint64>::min();

/// The day an attempt belongs to: the day its session started (a session from 23:50 to 00:10
/// is one evening's), or else the day it ended; each as lived where it was made.
/// sessionDays holds each session's first day, by index, noDay where unknown.
inline qint64 dayOf(const Attempt &a, std::span<const qint64> sessionDays)
{
    if (a.session != 0 && a.session < sessionDays.size() && sessionDays[a.session] != noDay) {
        return sessionDays[a.session];
    }
    return a.localDay();
}

/// Which attempts to take: those of the days [sinceDay, untilDay] (dayOf, with sessionDays),
/// of one session if given.
struct Selection
{
    qint64 sinceDay = std::numeric_limits<qint64>::min();
    qint64 untilDay = std::numeric_limits<qint64>::max();
    std::optional<quint32> session;
    std::span<const qint64> sessionDays;

    bool takes(const Attempt &a) const
    {
        const qint64 day = dayOf(a, sessionDays);
        return day >= sinceDay && day <= untilDay && (!session || a.session == *session);
    }
};

/// The figures of a set of attempts, with the outcomes of a psychomotor vigilance test as
/// Basner & Dinges (2011) define them. Times are in milliseconds, over the timed reactions (those
/// of anticipationMs and more); nothing where there is no such reaction (or, for the standard
/// deviation, fewer than two).
struct Figures
{
    /// Every press after the beep, anticipations included.
    qsizetype reactions = 0;
    /// Presses before the beep.
    qsizetype earlyPresses = 0;
    /// No press within the time allowed after the beep.
    qsizetype timeouts = 0;
    /// Reactions under anticipationMs, included in reactions.
    qsizetype anticipations = 0;
    /// Timed reactions of lapseMs and more; time-outs are lapses too (lapses()).
    qsizetype slowReactions = 0;
    std::optional<double> best;
    std::optional<double> median;
    std::optional<double> mean;
    /// Sample standard deviation (n − 1).
    std::optional<double> sd;
    std::optional<double> p10;
    std::optional<double> p90;
    /// The response speed: the mean of 1000 / time, in reactions per second.
    std::optional<double> speed;
    /// The mean time of the fastest tenth (tenthCount reactions), in milliseconds.
    std::optional<double> fastestTenthMs;
    /// The mean of 1000 / time over the slowest tenth (tenthCount reactions).
    std::optional<double> slowestTenthSpeed;
    qsizetype tenthCount = 0;

    qsizetype attempts() const { return reactions + earlyPresses + timeouts; }
    /// The reactions the times are taken over: those of anticipationMs and more.
    qsizetype timed() const { return reactions - anticipations; }
    /// Presses before the beep and anticipations.
    qsizetype falseStarts() const { return earlyPresses + anticipations; }
    /// Timed reactions of lapseMs and more, and time-outs.
    qsizetype lapses() const { return slowReactions + timeouts; }
    /// The beeps answered in time or not at all, false starts left out: what lapses count among.
    qsizetype validStimuli() const { return timed() + timeouts; }
    qsizetype lapsesAndFalseStarts() const { return lapses() + falseStarts(); }
    /// Lapses among the valid stimuli, in percent.
    std::optional<double> lapsePercent() const;
    /// False starts among the attempts, in percent.
    std::optional<double> falseStartPercent() const;
    /// 100 % less the lapses and false starts among the valid stimuli and false starts (which
    /// are all the attempts), in percent.
    std::optional<double> performanceScore() const;
};

/// The p-quantile (0 ≤ p ≤ 1) of values sorted ascending, interpolating between the two
/// nearest ranks (rank p·(n − 1)); values must not be empty.
double quantile(std::span<const double> sorted, double p);

/// The figures of the attempts that ended at sinceMs (UTC milliseconds) or later.
Figures figuresOf(std::span<const Attempt> attempts,
                  qint64 sinceMs = std::numeric_limits<qint64>::min());

/// The figures of the attempts selection takes: first all of them, then those of each range.
std::array<Figures, 1 + ranges.size()> figuresByRange(std::span<const Attempt> attempts,
                                                      const Selection &selection);

/// The timed reactions' times (anticipationMs and more) of the attempts selection takes.
std::vector<double> timedDelays(std::span<const Attempt> attempts, const Selection &selection);

/// How much slower one set of reactions is than another: the difference of their medians, and
/// its 95 % interval by a percentile bootstrap over the reactions (bootstrapResamples
/// resamples of each set, drawn with bootstrapSeed, so the same sets always give the same
/// interval).
struct MedianDifference
{
    /// The median of the first set less that of the second, in milliseconds.
    double differenceMs = 0.0;
    double lowMs = 0.0;
    double highMs = 0.0;
    /// Whether the interval leaves 0 out: the difference is more than chance.
    bool sure() const { return lowMs > 0.0 || highMs < 0.0; }
};

inline constexpr int bootstrapResamples = 2000;
inline constexpr quint64 bootstrapSeed = 20110501;
/// Above this many reactions in a set, each resample draws this many and the interval is
/// narrowed back by the square root of their ratio (an m-out-of-n bootstrap), so that a long
/// history is compared in a moment.
inline constexpr std::size_t bootstrapMostDraws = 5'000;

/// The difference of the medians of shown and other; nothing when either is empty.
std::optional<MedianDifference> compareMedians(std::span<const double> shown,
                                               std::span<const double> other);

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
                      double limitMs = 1000.0, const Selection &selection = {});

/// The median of one day's reactions (anticipations left out) and how many there were.
struct DayFigure
{
    /// Days since 1970-01-01, the day as lived where the attempts were made.
    qint64 day = 0;
    double medianMs = 0.0;
    /// The reactions the median is taken over (of anticipationMs and more).
    qsizetype count = 0;
    /// Every reaction of the day, anticipations included, as Figures::reactions counts them.
    qsizetype reactions = 0;
};

/// One entry per day with timed reactions among the days last days ending with today, oldest
/// first; the days as dayOf gives them, with sessionDays.
std::vector<DayFigure> dailyMedians(std::span<const Attempt> attempts, qint64 today, int days = 90,
                                    std::span<const qint64> sessionDays = {});

/// The bands of the day the figures are given by, in the local time the attempt ended in.
inline constexpr std::array<int, 5> hourBandEdges{0, 6, 12, 18, 24};
inline constexpr std::size_t hourBandCount = hourBandEdges.size() - 1;

/// The figures of each band of hours (night 0–6 h, morning, afternoon, evening), by the local
/// time each attempt ended; then of each weekday, Monday first, by its day (dayOf).
struct WhenFigures
{
    std::array<Figures, hourBandCount> byHourBand;
    std::array<Figures, 7> byWeekday;
};
WhenFigures whenFiguresOf(std::span<const Attempt> attempts, const Selection &selection);

/// The weekday of a day counted since 1970-01-01, Monday 0.
int weekdayOf(qint64 day);

} // namespace ubrin::history
