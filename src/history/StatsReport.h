#pragma once

#include "HistoryReader.h"
#include "Statistics.h"

#include <QDate>
#include <QLocale>
#include <QString>

namespace ubrin::history {

/// Everything the statistics window and `--stats` show.
struct StatsReport
{
    /// Since the program started.
    Figures session;
    /// Every attempt read.
    Figures all;
    Histogram histogram;
    /// The last 90 days, ending today.
    std::vector<DayFigure> days;
    qsizetype skippedLines = 0;
};

/// The report of a history, for a session that began at sessionStartMs (UTC milliseconds) and a
/// today given as days since 1970-01-01.
StatsReport reportOf(const History &history, qint64 sessionStartMs, qint64 today);

/// Today where the program runs, as days since 1970-01-01.
qint64 localToday();

/// The date of a day counted since 1970-01-01.
QDate dateOfDay(qint64 day);

/// A time in milliseconds with one decimal and the locale's separator, "245,3 ms"; "—" for
/// nothing.
QString formatMs(std::optional<double> ms, const QLocale &locale);

/// One figure as shown: a key for the widgets' names, its French label and its value.
struct FigureLine
{
    QString key;
    QString label;
    QString value;
};

/// The figures in the order the window and the terminal show them.
QList<FigureLine> figureLines(const Figures &figures, const QLocale &locale);

/// The whole report as plain text, for a terminal: every attempt's figures, the daily medians
/// and the histogram's filled bins.
QString reportText(const StatsReport &report, const QString &path, const QLocale &locale);

} // namespace ubrin::history
