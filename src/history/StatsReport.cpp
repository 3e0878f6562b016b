// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsReport.h"

#include "AttemptLine.h"

#include <QDateTime>
#include <QTimeZone>

#include <future>

namespace ubrin::history {

// Attempts come from sessionAttempts for the current session and from the file's history
// otherwise. The daily medians and the overall figures use the whole history whatever the period.
StatsReport reportOf(const History &history, std::span<const Attempt> sessionAttempts,
                     PeriodChoice period, qint64 today)
{
    StatsReport report;
    report.period = period;
    const bool session = period.period == Period::Session;
    const std::span<const Attempt> chosen = session ? sessionAttempts : history.attempts;
    // The current session is already narrowed by its own list, so it gets a default Selection.
    const Selection selection = session ? Selection() : selectionOf(period, today);
    // Each group's figures take the longest: the rest is worked out beside them.
    const auto policy =
        history.attempts.size() > 100'000 ? std::launch::async : std::launch::deferred;
    // This task writes only report.histogram and report.days, which the calling thread leaves
    // alone until charts.get(). That separation is what lets both fill the same report without a
    // lock.
    auto charts = std::async(policy, [&] {
        report.histogram = histogramOf(chosen, 10.0, 1000.0, selection);
        report.days = dailyMedians(history.attempts, today);
    });
    const bool everything = period.period == Period::All;
    // For Period::All this is deferred and its get() is never called, so the work is not done
    // twice: the overall figures are taken from report.byRange[0] instead.
    auto all = std::async(everything ? std::launch::deferred : policy,
                          [&] { return figuresOf(history.attempts); });
    report.byRange = figuresByRange(chosen, selection);
    report.all = everything ? report.byRange[0] : all.get();
    report.session = figuresOf(sessionAttempts);
    // Needed before report is returned: it waits for the charts or, when they are deferred,
    // computes them here. Without it a deferred histogram and the days would stay empty.
    charts.get();
    report.skippedLines = history.skippedLines;
    report.setAside = history.setAside;
    report.truncated = history.truncated;
    return report;
}

Selection selectionOf(PeriodChoice period, qint64 today)
{
    Selection s;
    switch (period.period) {
    case Period::Today:
        s.sinceDay = today;
        s.untilDay = today;
        break;
    case Period::Week:
        // Both ends are included, so 6 days back makes 7 with today; in the same way 29 makes 30
        // for the month.
        s.sinceDay = today - 6;
        s.untilDay = today;
        break;
    case Period::Month:
        s.sinceDay = today - 29;
        s.untilDay = today;
        break;
    // An earlier session is chosen by its number, the index periodName() looks up in
    // History::sessions, with no bound on days.
    case Period::EarlierSession:
        s.session = period.session;
        break;
    // Neither narrows anything here: reportOf() handles the current session by choosing another
    // list of attempts.
    case Period::Session:
    case Period::All:
        break;
    }
    return s;
}

// Counts days from 1970-01-01 in the machine's local date, the numbering DayFigure::day uses.
// dateOfDay() is the inverse.
qint64 localToday()
{
    return QDate(1970, 1, 1).daysTo(QDate::currentDate());
}

QDate dateOfDay(qint64 day)
{
    return QDate(1970, 1, 1).addDays(day);
}

// A missing figure shows as a dash, so it can't be mistaken for a time of 0. Otherwise there is
// one decimal and no thousands separator: 1234.56 reads 1234,6 ms in a locale with a decimal
// comma.
QString formatMs(std::optional<double> ms, const QLocale &locale)
{
    if (!ms) {
        return QStringLiteral("—");
    }
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(*ms, 'f', 1) + QStringLiteral(" ms");
}

namespace {

// Like formatMs(), with the decimals and the unit left to the caller. The unit is appended as it
// is, so it must bring its own leading space.
QString formatNumber(std::optional<double> value, int decimals, const QString &unit,
                     const QLocale &locale)
{
    if (!value) {
        return QStringLiteral("—");
    }
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(*value, 'f', decimals) + unit;
}

QString nOf(qsizetype n)
{
    return QString::number(n);
}

} // namespace

QString rangeName(Range range)
{
    switch (range) {
    case Range::Rapide12:
        return QStringLiteral("Rapide 12 s");
    case Range::Reelle300:
        return QStringLiteral("Réelle 5 min");
    case Range::Reelle3600:
        return QStringLiteral("Réelle 1 h");
    case Range::Reelle21600:
        return QStringLiteral("Réelle 6 h");
    }
    // Reached only for a value outside the enumerators; the name is then a null string.
    return {};
}

QString sessionName(const QByteArray &session, const QLocale &locale)
{
    qint64 utcMs = 0;
    qint32 offsetS = 0;
    if (!parseIsoWithOffset(session, utcMs, offsetS)) {
        // A name that doesn't parse as a time is shown as written rather than dropped.
        return QString::fromUtf8(session);
    }
    // As the clock read where the session was run.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone(offsetS));
    return locale.toString(when, QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString periodName(PeriodChoice period, const History &history, const QLocale &locale)
{
    switch (period.period) {
    case Period::Session:
        return QStringLiteral("Cette session");
    case Period::Today:
        return QStringLiteral("Aujourd'hui");
    case Period::Week:
        return QStringLiteral("7 derniers jours");
    case Period::Month:
        return QStringLiteral("30 derniers jours");
    case Period::All:
        return QStringLiteral("Tous les essais");
    case Period::EarlierSession:
        break;
    }
    // A session number past the end of the list gives an empty name instead of reading out of
    // bounds.
    const QByteArray session =
        period.session < history.sessions.size() ? history.sessions[period.session] : QByteArray();
    return QStringLiteral("Session du %1").arg(sessionName(session, locale));
}

QString truncatedNote()
{
    // Plain spaces between the thousands, whatever the locale.
    QString number = QString::number(maxHistoryLines);
    // Works from the right, so an inserted space doesn't shift the positions still to come:
    // 1000000 becomes 1000 000, then 1 000 000. Stopping above 0 avoids a leading space for a
    // number of 3 or 6 digits.
    for (qsizetype at = number.size() - 3; at > 0; at -= 3) {
        number.insert(at, u' ');
    }
    return QStringLiteral("Seuls les %1 derniers essais sont lus.").arg(number);
}

// Each line holds a key for code to test, a French label, the formatted value, and the n it rests
// on, left empty for plain counts. The order here is the order figuresText() prints.
QList<FigureLine> figureLines(const Figures &f, const QLocale &locale)
{
    const auto count = [](qsizetype n) { return QString::number(n); };
    const QString timed = nOf(f.timed());
    // The percentage is added only when there are timed reactions to divide by; otherwise the bare
    // count is shown.
    const QString lapses =
        f.timed() > 0
            ? QStringLiteral("%1 (%2)").arg(
                  count(f.lapses), formatNumber(f.lapsePercent(), 1, QStringLiteral(" %"), locale))
            : count(f.lapses);
    const QString perSecond = QStringLiteral(" /s");
    return {
        {QStringLiteral("attempts"), QStringLiteral("Essais"), count(f.attempts()), {}},
        {QStringLiteral("reactions"), QStringLiteral("Réactions"), count(f.reactions), {}},
        {QStringLiteral("anticipations"),
         QStringLiteral("   dont anticipations (< 100 ms)"),
         count(f.anticipations),
         {}},
        {QStringLiteral("falseStarts"), QStringLiteral("Faux départs"), count(f.falseStarts), {}},
        {QStringLiteral("timeouts"), QStringLiteral("Temps dépassés"), count(f.timeouts), {}},
        {QStringLiteral("best"), QStringLiteral("Meilleur"), formatMs(f.best, locale), timed},
        {QStringLiteral("median"), QStringLiteral("Médiane"), formatMs(f.median, locale), timed},
        {QStringLiteral("mean"), QStringLiteral("Moyenne"), formatMs(f.mean, locale), timed},
        {QStringLiteral("sd"), QStringLiteral("Écart type (n − 1)"), formatMs(f.sd, locale), timed},
        {QStringLiteral("p10"), QStringLiteral("10e centile"), formatMs(f.p10, locale), timed},
        {QStringLiteral("p90"), QStringLiteral("90e centile"), formatMs(f.p90, locale), timed},
        {QStringLiteral("lapses"), QStringLiteral("Inattentions (≥ 500 ms)"), lapses, timed},
        {QStringLiteral("speed"), QStringLiteral("Vitesse (1000/temps)"),
         formatNumber(f.speed, 2, perSecond, locale), timed},
        {QStringLiteral("fastestTenth"), QStringLiteral("10 % les plus rapides (1000/temps)"),
         formatNumber(f.fastestTenth, 2, perSecond, locale),
         f.tenthCount > 0 ? nOf(f.tenthCount) : QString()},
        {QStringLiteral("slowestTenth"), QStringLiteral("10 % les plus lents (1000/temps)"),
         formatNumber(f.slowestTenth, 2, perSecond, locale),
         f.tenthCount > 0 ? nOf(f.tenthCount) : QString()},
        {QStringLiteral("falseStartRate"), QStringLiteral("Taux de faux départs"),
         formatNumber(f.falseStartPercent(), 1, QStringLiteral(" %"), locale), nOf(f.attempts())},
    };
}

// These explanations have to follow the calculations: the rank p × (n − 1) is the one quantile()
// and selectedQuantiles() use, and n − 1 the divisor in figuresOf(). The 100 ms is written out
// here and in the label of the anticipations, so a change to anticipationMs must be carried over
// by hand.
QString methodText()
{
    return QStringLiteral(
        "Les temps sont ceux des réactions de 100 ms et plus ; les plus rapides sont des "
        "anticipations, comptées parmi les réactions (« dont anticipations ») mais hors des "
        "temps. n : le nombre de valeurs sur lesquelles chaque chiffre est calculé.\n"
        "Écart type : écart type d'échantillon, divisé par n − 1.\n"
        "Centiles et médiane : interpolation linéaire entre les deux rangs voisins du rang "
        "p × (n − 1), comme PERCENTILE.INC (CENTILE.INCLURE) d'un tableur.\n"
        "Inattentions : réactions de 500 ms et plus, en nombre et en pourcentage des réactions "
        "de 100 ms et plus.\n"
        "Vitesse : moyenne de 1000 / temps de réaction (en réactions par seconde).\n"
        "10 % les plus rapides, 10 % les plus lents : moyenne de 1000 / temps sur le dixième des "
        "réactions (arrondi vers le bas, au moins une) le plus rapide, le plus lent.\n"
        "Taux de faux départs : faux départs en pourcentage des essais.");
}

namespace {

QString figuresText(const QString &title, const Figures &figures, const QLocale &locale)
{
    QString text = QStringLiteral("%1 : %2 essais\n").arg(title).arg(figures.attempts());
    for (const FigureLine &line : figureLines(figures, locale)) {
        // The title line already gives the number of attempts.
        if (line.key == QLatin1String("attempts")) {
            continue;
        }
        // Labels are padded to 40 characters so that values line up from column 43, after the two
        // leading spaces and the one that follows. A longer label isn't cut; it pushes its value
        // to the right.
        QString row = QStringLiteral("  ") +
                      QString(line.label + QStringLiteral(" :")).leftJustified(40) + u' ' +
                      line.value;
        if (!line.n.isEmpty()) {
            // The n column starts at 60, or right after the value when the row is already longer.
            row = row.leftJustified(60) + QStringLiteral(" (n = ") + line.n + u')';
        }
        text += row + u'\n';
    }
    return text;
}

} // namespace

QString reportText(const StatsReport &report, const History &history, const QString &path,
                   const QLocale &locale)
{
    QString text = QStringLiteral("Historique : ") + path + u'\n';
    text += QStringLiteral("Période : ") + periodName(report.period, history, locale) + u'\n';
    if (report.truncated) {
        text += truncatedNote() + u'\n';
    }
    // Index 0 of byRange holds all the modes together and is printed even with no attempts.
    text += figuresText(QStringLiteral("Tous les modes"), report.byRange[0], locale);
    for (const Range range : ranges) {
        // The ranges follow that total, hence the shift by 1. A range without attempts is left
        // out.
        const Figures &f = report.byRange[1 + static_cast<std::size_t>(range)];
        if (f.attempts() > 0) {
            text += figuresText(rangeName(range), f, locale);
        }
    }
    if (report.skippedLines > 0) {
        text += QStringLiteral("Lignes illisibles ignorées : %1\n").arg(report.skippedLines);
    }
    if (report.setAside > 0) {
        text += QStringLiteral("Essais écartés : %1\n").arg(report.setAside);
    }
    // Every line break in the text is followed by two spaces, so each paragraph is indented under
    // the heading like the first.
    text += QStringLiteral("Méthodes :\n  ") +
            QString(methodText()).replace(u'\n', QStringLiteral("\n  ")) + u'\n';
    text += QStringLiteral("Médiane par jour (90 derniers jours) :\n");
    if (report.days.empty()) {
        text += QStringLiteral("  aucune réaction\n");
    }
    for (const DayFigure &day : report.days) {
        text += QStringLiteral("  ") + locale.toString(dateOfDay(day.day), QLocale::ShortFormat) +
                QStringLiteral("  ") + formatMs(day.medianMs, locale) +
                QStringLiteral("  (n = %1, %2 réactions)\n").arg(day.count).arg(day.reactions);
    }
    text += QStringLiteral("Histogramme des réactions (10 ms) :\n");
    const Histogram &h = report.histogram;
    for (std::size_t i = 0; i < h.bins.size(); ++i) {
        // Empty bins are skipped, so the printed ranges need not follow on from one another.
        if (h.bins[i] > 0) {
            // Bin 23 with a width of 10 prints as 230–240 ms. The upper bound belongs to the next
            // bin: histogramOf() puts a delay of exactly 240 in bin 24.
            const int from = static_cast<int>(static_cast<double>(i) * h.binMs);
            const int to = static_cast<int>(static_cast<double>(i + 1) * h.binMs);
            text += QStringLiteral("  %1–%2 ms : %3\n").arg(from).arg(to).arg(h.bins[i]);
        }
    }
    // Delays equal to the limit are counted here too, hence the ≥ sign.
    if (h.overflow > 0) {
        text += QStringLiteral("  ≥ %1 ms : %2\n").arg(static_cast<int>(h.limitMs)).arg(h.overflow);
    }
    return text;
}

} // namespace ubrin::history
