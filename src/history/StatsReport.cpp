#include "StatsReport.h"

#include <QDateTime>

#include <future>

namespace ubrin::history {

StatsReport reportOf(const History &history, qint64 sessionStartMs, qint64 today)
{
    StatsReport report;
    // Every attempt's figures take the longest: the rest is worked out beside them.
    auto rest = std::async(
        history.attempts.size() > 100'000 ? std::launch::async : std::launch::deferred, [&] {
            report.session = figuresOf(history.attempts, sessionStartMs);
            report.histogram = histogramOf(history.attempts);
            report.days = dailyMedians(history.attempts, today);
        });
    report.all = figuresOf(history.attempts);
    rest.get();
    report.skippedLines = history.skippedLines;
    return report;
}

qint64 localToday()
{
    return QDate(1970, 1, 1).daysTo(QDate::currentDate());
}

QDate dateOfDay(qint64 day)
{
    return QDate(1970, 1, 1).addDays(day);
}

QString formatMs(std::optional<double> ms, const QLocale &locale)
{
    if (!ms) {
        return QStringLiteral("—");
    }
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(*ms, 'f', 1) + QStringLiteral(" ms");
}

QList<FigureLine> figureLines(const Figures &f, const QLocale &locale)
{
    const auto count = [](qsizetype n) { return QString::number(n); };
    return {
        {QStringLiteral("reactions"), QStringLiteral("Réactions"), count(f.reactions)},
        {QStringLiteral("falseStarts"), QStringLiteral("Faux départs"), count(f.falseStarts)},
        {QStringLiteral("timeouts"), QStringLiteral("Temps dépassés"), count(f.timeouts)},
        {QStringLiteral("anticipations"), QStringLiteral("dont anticipations (< 100 ms)"),
         count(f.anticipations)},
        {QStringLiteral("best"), QStringLiteral("Meilleur"), formatMs(f.best, locale)},
        {QStringLiteral("median"), QStringLiteral("Médiane"), formatMs(f.median, locale)},
        {QStringLiteral("mean"), QStringLiteral("Moyenne"), formatMs(f.mean, locale)},
        {QStringLiteral("sd"), QStringLiteral("Écart type"), formatMs(f.sd, locale)},
        {QStringLiteral("p10"), QStringLiteral("10e centile"), formatMs(f.p10, locale)},
        {QStringLiteral("p90"), QStringLiteral("90e centile"), formatMs(f.p90, locale)},
    };
}

QString reportText(const StatsReport &report, const QString &path, const QLocale &locale)
{
    QString text = QStringLiteral("Historique : ") + path + u'\n';
    text += QStringLiteral("Tous les essais : %1\n").arg(report.all.attempts());
    for (const FigureLine &line : figureLines(report.all, locale)) {
        text += QStringLiteral("  ") +
                QString(line.label + QStringLiteral(" :")).leftJustified(32) + u' ' + line.value +
                u'\n';
    }
    text += QStringLiteral("Les temps sont ceux des réactions de 100 ms et plus.\n");
    if (report.skippedLines > 0) {
        text += QStringLiteral("Lignes illisibles ignorées : %1\n").arg(report.skippedLines);
    }
    text += QStringLiteral("Médiane par jour (90 derniers jours) :\n");
    if (report.days.empty()) {
        text += QStringLiteral("  aucune réaction\n");
    }
    for (const DayFigure &day : report.days) {
        text += QStringLiteral("  ") + locale.toString(dateOfDay(day.day), QLocale::ShortFormat) +
                QStringLiteral("  ") + formatMs(day.medianMs, locale) +
                QStringLiteral("  (%1)\n").arg(day.count);
    }
    text += QStringLiteral("Histogramme des réactions (10 ms) :\n");
    const Histogram &h = report.histogram;
    for (std::size_t i = 0; i < h.bins.size(); ++i) {
        if (h.bins[i] > 0) {
            const int from = static_cast<int>(static_cast<double>(i) * h.binMs);
            const int to = static_cast<int>(static_cast<double>(i + 1) * h.binMs);
            text += QStringLiteral("  %1–%2 ms : %3\n").arg(from).arg(to).arg(h.bins[i]);
        }
    }
    if (h.overflow > 0) {
        text += QStringLiteral("  ≥ %1 ms : %2\n").arg(static_cast<int>(h.limitMs)).arg(h.overflow);
    }
    return text;
}

} // namespace ubrin::history
