// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Figures.h"

#include <QFont>
#include <QLocale>
#include <QString>

#include <vector>

class QChart;

namespace ubrin {

/// Reaction times in 10 ms bars from 0 to the histogram's limit, then one bar for the slower
/// ones; labelled in French, in font.
QChart *histogramChart(const history::Histogram &histogram, const QFont &font);

/// The median of each day with reactions among the last days ending with today, and how many
/// reactions it was taken over; labelled in French, in font.
QChart *dailyMedianChart(const std::vector<history::DayFigure> &days, qint64 today, int dayCount,
                         const QFont &font);

/// What the histogram draws, as text for a screen reader: the reactions per filled bin.
QString histogramSummary(const history::Histogram &histogram);

/// What the daily chart draws, as text for a screen reader: each day's median and counts.
QString dailyMedianSummary(const std::vector<history::DayFigure> &days, const QLocale &locale);

} // namespace ubrin
