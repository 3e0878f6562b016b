// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Figures.h"
#include "HistoryReader.h"
#include "OutputFigures.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <array>
#include <span>

namespace ubrin::history {

/// The attempts to look at.
enum class Period : quint8
{
    /// This run of the program.
    Session,
    Today,
    /// Today and the 6 days before.
    Week,
    /// Today and the 29 days before.
    Month,
    All,
    /// An earlier run, named by PeriodChoice::session.
    EarlierSession
};

struct PeriodChoice
{
    Period period = Period::All;
    /// For EarlierSession: the index in History::sessions.
    quint32 session = 0;
};

/// What the period chosen is set beside.
struct Comparison
{
    enum class Kind : quint8
    {
        None,
        /// The period of the same length just before: yesterday, the 7 or 30 days before, the
        /// session before. Never overlapping the period.
        Previous,
        /// Another period, other.
        Other
    };
    Kind kind = Kind::None;
    PeriodChoice other;
};

/// The figures of all the attempts of a period, then those of each range, as figuresByRange.
using RangeFigures = std::array<Figures, 1 + ranges.size()>;

/// Everything the statistics window and `--stats` show.
struct StatsReport
{
    /// This run of the program.
    Figures session;
    /// Every attempt read.
    Figures all;
    /// The period chosen, and its figures: all attempts, then each range.
    PeriodChoice period;
    RangeFigures byRange;
    /// The reactions of the period chosen.
    Histogram histogram;
    /// The last 90 days, ending today.
    std::vector<DayFigure> days;
    /// The period's figures by band of hours and by weekday.
    WhenFigures when;
    /// The period's figures by the output device the beeps went through, for the text of
    /// `--stats`: worked out only when asked for (outputFiguresOf; for this run's attempts,
    /// figuresByOutput over the recorder's).
    std::vector<OutputFigures> byOutput;
    /// What the period is compared with, and what that is: its all-modes figures, and the
    /// difference of the medians (the period's less the other's) when both have reactions.
    Comparison comparison;
    /// The other period as chosen, or as the previous one resolves; nothing when there is none.
    std::optional<PeriodChoice> compared;
    /// For a previous period of days: the days it takes.
    Selection comparedDays;
    Figures comparedFigures;
    std::optional<MedianDifference> difference;
    /// Whether the two periods share attempts.
    bool overlapping = false;
    qsizetype skippedLines = 0;
    qsizetype setAside = 0;
    /// Whether the file held more than the reader takes: only the last maxHistoryLines count.
    bool truncated = false;
};

/// The report of a history and of this run's attempts (those kept in memory), for the period
/// chosen and a today given as days since 1970-01-01.
StatsReport reportOf(const History &history, std::span<const Attempt> sessionAttempts,
                     PeriodChoice period, qint64 today);

/// The same, with the period compared as comparison says; ownSession is this run's session
/// column, so that the session before it can be found.
StatsReport reportOf(const History &history, std::span<const Attempt> sessionAttempts,
                     PeriodChoice period, qint64 today, Comparison comparison,
                     const QByteArray &ownSession = {});

/// The figures of report's period (made by reportOf over history) by output device; nothing
/// for this run's attempts, whose devices the recorder keeps.
std::vector<OutputFigures> outputFiguresOf(const History &history, const StatsReport &report,
                                           qint64 today);

/// The attempts a period other than Session takes; sessionDays as History gives them, so that a
/// session belongs to the day it started.
Selection selectionOf(PeriodChoice period, qint64 today, std::span<const qint64> sessionDays = {});

/// Today where the program runs, as days since 1970-01-01.
qint64 localToday();

/// The date of a day counted since 1970-01-01.
QDate dateOfDay(qint64 day);

/// A time in milliseconds with one decimal and the locale's separator, "245,3 ms"; "—" for
/// nothing.
QString formatMs(std::optional<double> ms, const QLocale &locale);

/// The name of a range as the options menu gives it: "Rapide 12 s", "Réelle 5 min"…
QString rangeName(Range range);

/// The name of a period: "Cette session", "Aujourd'hui", "7 derniers jours"…; an earlier
/// session by the time it began, from its session column.
QString periodName(PeriodChoice period, const History &history, const QLocale &locale);

/// The sessions that still have attempts (none set aside), newest first by when they started;
/// indices in History::sessions. own is left out (this run's, shown as "Cette session").
std::vector<quint32> sessionsNewestFirst(const History &history, const QByteArray &own = {});

/// When a session began, as the user reads it: "23/12/2026 09:15".
QString sessionName(const QByteArray &session, const QLocale &locale);

/// The name of what the period is compared with: "Hier", "Les 7 jours d'avant", another
/// period's name; "—" for none.
QString comparedName(const StatsReport &report, const History &history, const QLocale &locale);

/// The difference in words: "plus lent de 23 ms (de 9 à 38 ms)", "plus rapide de 5 ms (de 2 à
/// 8 ms)", "pas de différence sûre (+3 ms, de −4 à 10 ms)"; "pas de comparaison possible" for
/// nothing.
QString differenceWords(const std::optional<MedianDifference> &difference);

/// An attempt as the set-aside buttons name it: its local time and its outcome, "14:02:05,
/// 245,3 ms", "14:02:09, faux départ", "14:03:00, temps dépassé".
QString attemptLabel(const Attempt &attempt, const QLocale &locale);

/// What the reader's limit leaves out: "Seuls les 1 000 000 derniers essais sont lus."
QString truncatedNote();

/// One figure as shown: a key for the widgets' names, its French label, its value, and the n
/// it is taken over (empty for a count).
struct FigureLine
{
    QString key;
    QString label;
    QString value;
    QString n;
};

/// n and the noun after it, singular for 0 and 1 as French has it: "1 essai", "2 essais".
QString countOf(qsizetype n, const QString &one, const QString &many);

/// The locale the figures are written in, in the window and in a terminal alike, whatever the
/// user's: French, without thousands separators.
QLocale statisticsLocale();

/// The figures in the order the window and the terminal show them.
QList<FigureLine> figureLines(const Figures &figures, const QLocale &locale);

/// One row of the figures by moment: a band of hours or a weekday, its median, its lapse rate
/// and the timed reactions they are taken over.
struct WhenLine
{
    QString key;
    QString label;
    QString median;
    QString lapseRate;
    QString n;
};

/// The bands of hours first, then the weekdays from Monday.
QList<WhenLine> whenLines(const WhenFigures &when, const QLocale &locale);

/// How the figures are worked out, in French, for the window's help and the terminal.
QString methodText();

/// The whole report as plain text, for a terminal: the period's figures, all attempts then each
/// range that has some, the daily medians and the histogram's filled bins.
QString reportText(const StatsReport &report, const History &history, const QString &path,
                   const QLocale &locale);

} // namespace ubrin::history
