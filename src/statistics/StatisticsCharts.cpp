// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatisticsCharts.h"

#include "StatsReport.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace ubrin {

namespace {

// Turns figures that are already computed into two charts, and into French text that says the same
// for a screen reader. Both charts start from plainChart, which gives them their common look, then
// get their series, and last their axes. That order matters: a series can only be attached to an
// axis once the chart holds both of them. Each chart is returned without a parent, so the caller
// takes it over, along with the series and axes that it owns by then. Nothing is kept between
// calls.
QChart *plainChart(const QString &title, const QFont &font)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    QFont titleFont = font;
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->legend()->setFont(font);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Room on the right for the last label, centred on the axis' end.
    chart->setMargins(QMargins(4, 2, 18, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    // No animation: the window is painted once, at once.
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

void styleAxis(QAbstractAxis *axis, const QString &title, const QFont &font)
{
    axis->setTitleText(title);
    axis->setTitleFont(font);
    axis->setLabelsFont(font);
}

/// A rounded upper end for a value axis that starts at 0: 1, 2 or 5 times a power of ten, so
/// that its five steps fall on whole numbers.
qreal niceTop(qreal highest)
{
    // Small counts share a top of 5, one unit per step. This also keeps 0 away from the logarithm
    // below, so an empty chart still gets a range.
    if (highest <= 5) {
        return 5;
    }
    const qreal magnitude = std::pow(10.0, std::floor(std::log10(highest)));
    // The first factor that reaches the value wins: 37 has magnitude 10, and 10 and 20 are too
    // low, so the top is 50. For 70 none reaches it, and the top is 100.
    for (const qreal factor : {1.0, 2.0, 5.0}) {
        if (factor * magnitude >= highest) {
            return factor * magnitude;
        }
    }
    return 10 * magnitude;
}

void valueAxis(QValueAxis *axis, qreal highest)
{
    axis->setRange(0, niceTop(highest));
    // Six ticks, both ends included, make five steps: a top of 50 is labelled 0, 10, 20, 30, 40,
    // 50.
    axis->setTickCount(6);
    axis->setLabelFormat(QStringLiteral("%d"));
}

} // namespace

QChart *histogramChart(const history::Histogram &histogram, const QFont &font)
{
    QChart *chart = plainChart(QStringLiteral("Répartition des temps de réaction"), font);
    auto *set = new QBarSet(
        QStringLiteral("Réactions par tranche de %1 ms").arg(static_cast<int>(histogram.binMs)));
    // Starting from the overflow keeps its bar within the axis even when it is the tallest.
    qsizetype highest = histogram.overflow;
    for (const qsizetype count : histogram.bins) {
        set->append(static_cast<qreal>(count));
        highest = std::max(highest, count);
    }
    // Appended after the bins, so that it stands at x = binCount, where its label is put below.
    set->append(static_cast<qreal>(histogram.overflow));
    auto *series = new QBarSeries;
    // Full width makes neighbouring bars touch: bar i covers i - 0.5 to i + 0.5.
    series->setBarWidth(1.0);
    series->append(set);
    chart->addSeries(series);

    // Bar i stands at x = i: the labels name the bins' lower edges in milliseconds.
    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const int binCount = static_cast<int>(histogram.bins.size());
    // Labels about ten bins out of the whole: 50 bins give every fifth one. With fewer than ten
    // bins the division gives 0, and the loop below would never advance without the minimum of 1.
    const int every = std::max(1, binCount / 10);
    for (int i = 0; i < binCount; i += every) {
        // The label sits at the bar's left side, which is the bin's lower edge: with bins of 10
        // ms, bin 5 is marked 50 at x = 4.5.
        x->append(QString::number(static_cast<int>(i * histogram.binMs)), i - 0.5);
    }
    // The overflow bar, named by where it starts.
    x->append(QStringLiteral("≥ %1").arg(static_cast<int>(histogram.limitMs)), binCount);
    // Half a unit beyond the first and the last bar centre, so that neither the first bin nor the
    // overflow bar is cut.
    x->setRange(-0.5, binCount + 0.5);
    styleAxis(x, QStringLiteral("Temps de réaction (ms)"), font);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);

    auto *y = new QValueAxis;
    valueAxis(y, static_cast<qreal>(highest));
    styleAxis(y, QStringLiteral("Nombre"), font);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    return chart;
}

QString histogramSummary(const history::Histogram &histogram)
{
    QStringList parts;
    for (std::size_t i = 0; i < histogram.bins.size(); ++i) {
        if (histogram.bins[i] > 0) {
            // Empty bins are left out, so the bounds come from the index, not from the position in
            // the text: bin 21 of 10 ms reads as 210 to 220 ms.
            const int from = static_cast<int>(static_cast<double>(i) * histogram.binMs);
            parts.append(QStringLiteral("%1 à %2 ms : %3")
                             .arg(from)
                             .arg(from + static_cast<int>(histogram.binMs))
                             .arg(histogram.bins[i]));
        }
    }
    if (histogram.overflow > 0) {
        parts.append(QStringLiteral("%1 ms et plus : %2")
                         .arg(static_cast<int>(histogram.limitMs))
                         .arg(histogram.overflow));
    }
    if (parts.isEmpty()) {
        return QStringLiteral("Aucune réaction.");
    }
    return QStringLiteral("Réactions par tranche de %1 ms. ").arg(int(histogram.binMs)) +
           parts.join(QStringLiteral(" ; ")) + u'.';
}

// Lists every day it is given, in the given order. Unlike the chart, it has no window to filter
// by, so the caller must pass only the days that the text should cover.
QString dailyMedianSummary(const std::vector<history::DayFigure> &days, const QLocale &locale)
{
    if (days.empty()) {
        return QStringLiteral("Aucune réaction ces 90 derniers jours.");
    }
    QStringList parts;
    for (const history::DayFigure &day : days) {
        parts.append(QStringLiteral("%1 : médiane %2 (n = %3), %4")
                         .arg(locale.toString(history::dateOfDay(day.day), QLocale::ShortFormat),
                              history::formatMs(day.medianMs, locale))
                         .arg(day.count)
                         .arg(history::countOf(day.reactions, QStringLiteral("réaction"),
                                               QStringLiteral("réactions"))));
    }
    return parts.join(QStringLiteral(" ; ")) + u'.';
}

QChart *dailyMedianChart(const std::vector<history::DayFigure> &days, qint64 today, int dayCount,
                         const QFont &font)
{
    QChart *chart =
        plainChart(QStringLiteral("Médiane par jour (%1 derniers jours)").arg(dayCount), font);
    // Day i of the window stands at x = i, the first day at 0 and today at dayCount - 1: the
    // counts as bars, the medians as a line over them.
    const qint64 first = today - dayCount + 1;
    auto *counts = new QBarSet(QStringLiteral("Réactions du jour"));
    // One zero per day of the window: a day without reactions keeps its place, and replace() below
    // has a bar to overwrite.
    for (int i = 0; i < dayCount; ++i) {
        counts->append(0);
    }
    auto *median = new QLineSeries;
    median->setName(QStringLiteral("Médiane (ms)"));
    median->setPointsVisible(true);
    qreal slowest = 0;
    qreal most = 0;
    for (const history::DayFigure &day : days) {
        const auto i = static_cast<int>(day.day - first);
        // Days outside the window are skipped before they can touch the bars, the line or the two
        // axis tops.
        if (i < 0 || i >= dayCount) {
            continue;
        }
        // Every reaction of the day, as the figures count them; the median is over the timed.
        counts->replace(i, static_cast<qreal>(day.reactions));
        // Only days with figures get a point, so the line runs straight across the gaps. Points
        // are joined in the order of days.
        median->append(i, day.medianMs);
        slowest = std::max(slowest, day.medianMs);
        most = std::max(most, static_cast<qreal>(day.reactions));
    }
    auto *bars = new QBarSeries;
    bars->setBarWidth(0.8);
    bars->append(counts);
    chart->addSeries(bars);
    chart->addSeries(median);

    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Starts at the remainder so that the last label falls on today: with 90 days, the labels
    // stand at 14, 29, 44, 59, 74 and 89.
    for (int i = (dayCount - 1) % 15; i < dayCount; i += 15) {
        x->append(history::statisticsLocale().toString(history::dateOfDay(first + i),
                                                       QStringLiteral("dd/MM")),
                  i);
    }
    x->setRange(-0.5, dayCount - 0.5);
    styleAxis(x, QStringLiteral("Jour"), font);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    median->attachAxis(x);

    // Medians and counts have different units, so each series has its own vertical axis:
    // milliseconds on the left, reactions on the right.
    auto *ms = new QValueAxis;
    valueAxis(ms, slowest);
    styleAxis(ms, QStringLiteral("Médiane (ms)"), font);
    chart->addAxis(ms, Qt::AlignLeft);
    median->attachAxis(ms);

    auto *n = new QValueAxis;
    valueAxis(n, most);
    styleAxis(n, QStringLiteral("Réactions"), font);
    chart->addAxis(n, Qt::AlignRight);
    bars->attachAxis(n);
    return chart;
}

} // namespace ubrin
