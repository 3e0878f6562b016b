// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsReport.h"

#include "AttemptLine.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <future>
#include <limits>

namespace ubrin::history {

namespace {

/// The period of the same length just before period, as days or as a session; nothing when
/// there is none (every attempt, the first session).
std::optional<std::pair<PeriodChoice, Selection>>
previousOf(PeriodChoice period, qint64 today, const History &history, const QByteArray &own)
{
    // Both day bounds are included, as in selectionOf(). The ranges below end on the day before
    // that function's ranges begin, so the two must be changed together.
    Selection days;
    days.sessionDays = history.sessionDays;
    switch (period.period) {
    case Period::Today:
        days.sinceDay = today - 1;
        days.untilDay = today - 1;
        // The choice keeps the kind of the shown period although the days are earlier ones;
        // comparedName() relies on this to say "Hier" and the like.
        return std::pair(PeriodChoice{Period::Today, 0}, days);
    case Period::Week:
        // With today at day 20000 the week shown is 19994 to 20000 and this one 19987 to 19993:
        // seven days each, none shared.
        days.sinceDay = today - 13;
        days.untilDay = today - 7;
        return std::pair(PeriodChoice{Period::Week, 0}, days);
    case Period::Month:
        // Thirty days again: today − 59 to today − 30, next to the today − 29 at which the shown
        // month begins.
        days.sinceDay = today - 59;
        days.untilDay = today - 30;
        return std::pair(PeriodChoice{Period::Month, 0}, days);
    case Period::Session:
        // This run's: the last one in the file that is not its own.
        for (std::size_t i = history.sessions.size(); i-- > 1;) {
            // The loop stops at index 1, because index 0 stands for the lines without a session.
            // The own session may be in the file already, if it was read after this run wrote to
            // it.
            if (history.sessions[i] != own) {
                days.session = static_cast<quint32>(i);
                return std::pair(PeriodChoice{Period::EarlierSession, quint32(i)}, days);
            }
        }
        return std::nullopt;
    case Period::EarlierSession:
        // Session 1 has nothing before it but index 0, the lines without a session, which is no
        // run to compare with.
        if (period.session > 1) {
            days.session = period.session - 1;
            return std::pair(PeriodChoice{Period::EarlierSession, period.session - 1}, days);
        }
        return std::nullopt;
    case Period::All:
        break;
    }
    return std::nullopt;
}

} // namespace

// Builds the plain report first, then adds the other period's figures, the difference of the
// medians and whether the two share attempts.
StatsReport reportOf(const History &history, std::span<const Attempt> sessionAttempts,
                     PeriodChoice period, qint64 today, Comparison comparison,
                     const QByteArray &ownSession)
{
    StatsReport report = reportOf(history, sessionAttempts, period, today);
    report.comparison = comparison;
    std::optional<std::pair<PeriodChoice, Selection>> other;
    // A previous period has to be searched for and may not exist; a period chosen by the user is
    // turned into a selection like the shown one.
    if (comparison.kind == Comparison::Kind::Previous) {
        other = previousOf(period, today, history, ownSession);
    } else if (comparison.kind == Comparison::Kind::Other) {
        other =
            std::pair(comparison.other, selectionOf(comparison.other, today, history.sessionDays));
    }
    if (!other) {
        // The kind of comparison is already in the report while compared stays empty:
        // comparisonText() then says that there is no earlier period.
        return report;
    }
    report.compared = other->first;
    report.comparedDays = other->second;
    // This run's attempts come from the caller's list, those of any other period from the history
    // file.
    const auto attemptsOf = [&](PeriodChoice p) {
        return p.period == Period::Session ? sessionAttempts
                                           : std::span<const Attempt>(history.attempts);
    };
    // The caller's list holds this run alone, so nothing is left to select: a default Selection
    // goes with it, and days or session indexes are not applied to it.
    const auto selectionFor = [&](PeriodChoice p, const Selection &days) {
        return p.period == Period::Session ? Selection() : days;
    };
    const std::span<const Attempt> otherAttempts = attemptsOf(other->first);
    const Selection otherSelection = selectionFor(other->first, other->second);
    // Entry 0 covers all the modes together; the comparison is not split by range.
    report.comparedFigures = figuresByRange(otherAttempts, otherSelection)[0];
    const std::span<const Attempt> shownAttempts = attemptsOf(period);
    const Selection shownSelection =
        selectionFor(period, selectionOf(period, today, history.sessionDays));
    // The shown period comes first and the other is taken away from it: a positive difference
    // means that the shown period is slower, which is how differenceWords() reads it.
    report.difference = compareMedians(timedDelays(shownAttempts, shownSelection),
                                       timedDelays(otherAttempts, otherSelection));
    // The same attempts on both sides: said, since the difference then means less.
    if (shownAttempts.data() == otherAttempts.data()) {
        report.overlapping =
            std::any_of(shownAttempts.begin(), shownAttempts.end(), [&](const Attempt &a) {
                return shownSelection.takes(a) && otherSelection.takes(a);
            });
    }
    return report;
}

// Works out one period's figures, charts and moments, along with the figures of the whole history
// and of this run. byOutput and the comparison are left to the caller and to the other reportOf().
StatsReport reportOf(const History &history, std::span<const Attempt> sessionAttempts,
                     PeriodChoice period, qint64 today)
{
    StatsReport report;
    report.period = period;
    const bool session = period.period == Period::Session;
    const std::span<const Attempt> chosen = session ? sessionAttempts : history.attempts;
    // As in the comparison, this run's list is taken whole; the other periods are cut out of the
    // history by selectionOf().
    const Selection selection =
        session ? Selection() : selectionOf(period, today, history.sessionDays);
    // Each group's figures take the longest: the rest is worked out beside them.
    const auto policy =
        history.attempts.size() > 100'000 ? std::launch::async : std::launch::deferred;
    // The tasks write into report from other threads without a lock. This holds because each fills
    // members that nothing else touches before the get() calls: histogram and days here, when in
    // the next one, byRange on this thread.
    auto charts = std::async(policy, [&] {
        report.histogram = histogramOf(chosen, 10.0, 1000.0, selection);
        // Drawn from the whole history whatever the period chosen: the daily chart covers the last
        // 90 days even when the report is about today.
        report.days = dailyMedians(history.attempts, today, 90, history.sessionDays);
    });
    auto when = std::async(policy, [&] { report.when = whenFiguresOf(chosen, selection); });
    const bool everything = period.period == Period::All;
    // For the period of all attempts this task is never asked for its result. Being deferred, it
    // is then dropped without having run, and the history is not gone through again for nothing.
    auto all = std::async(everything ? std::launch::deferred : policy,
                          [&] { return figuresOf(history.attempts); });
    report.byRange = figuresByRange(chosen, selection);
    // With the period "all" the selection has no bounds, so entry 0 of byRange already holds the
    // figures of the whole history.
    report.all = everything ? report.byRange[0] : all.get();
    report.session = figuresOf(sessionAttempts);
    // Both must be over before report is returned, since the tasks write into it by reference.
    // get() also runs a deferred task and passes on what it threw.
    charts.get();
    when.get();
    report.skippedLines = history.skippedLines;
    report.setAside = history.setAside;
    report.truncated = history.truncated;
    return report;
}

// Kept apart from reportOf() so that the devices are worked out on request. The report must come
// from the same history and the same today, because its figures are handed on as those of the
// attempts selected here.
std::vector<OutputFigures> outputFiguresOf(const History &history, const StatsReport &report,
                                           qint64 today)
{
    // history.outputs runs beside history.attempts, not beside this run's own list, so there is no
    // device to match with those attempts here.
    if (report.period.period == Period::Session) {
        return {};
    }
    return figuresByOutput(history.attempts, history.outputs,
                           selectionOf(report.period, today, history.sessionDays),
                           &report.byRange[0]);
}

// Turns a period into bounds on the day or the session. The days count today: a week is today − 6
// to today, seven days.
Selection selectionOf(PeriodChoice period, qint64 today, std::span<const qint64> sessionDays)
{
    Selection s;
    s.sessionDays = sessionDays;
    switch (period.period) {
    case Period::Today:
        s.sinceDay = today;
        s.untilDay = today;
        break;
    case Period::Week:
        s.sinceDay = today - 6;
        s.untilDay = today;
        break;
    case Period::Month:
        s.sinceDay = today - 29;
        s.untilDay = today;
        break;
    case Period::EarlierSession:
        // One run of the file by its index in History::sessions; the day bounds stay at their
        // defaults.
        s.session = period.session;
        break;
    // No bound at all. For this run the callers narrow the attempts by passing its own list.
    case Period::Session:
    case Period::All:
        break;
    }
    return s;
}

// The date is the local one, so the number changes at local midnight and not at midnight UTC. It
// counts as History::sessionDays does.
qint64 localToday()
{
    return QDate(1970, 1, 1).daysTo(QDate::currentDate());
}

// The inverse of localToday()'s count: day 0 is 1970-01-01, and negative days fall before it.
QDate dateOfDay(qint64 day)
{
    return QDate(1970, 1, 1).addDays(day);
}

QString formatMs(std::optional<double> ms, const QLocale &locale)
{
    if (!ms) {
        return QStringLiteral("—");
    }
    // Works on a copy, so the caller's locale keeps its own options. In French 1234.56 reads
    // "1234,6 ms", with no separator between the thousands.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(*ms, 'f', 1) + QStringLiteral(" ms");
}

namespace {

// Like formatMs(), with the decimals and the unit chosen by the caller. The unit is joined as it
// stands, so it has to bring its own leading space, as " %" and " /s" do.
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
    // Plain digits whatever the locale, without separators.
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
    // Reached only by a value that is none of the enumerators. Without a default label the
    // compiler can warn when a new range has no name here.
    return {};
}

// A column that is no time is shown as it was written, so that such a session can still be told
// from the others.
QString sessionName(const QByteArray &session, const QLocale &locale)
{
    qint64 utcMs = 0;
    qint32 offsetS = 0;
    if (!parseIsoWithOffset(session, utcMs, offsetS)) {
        return QString::fromUtf8(session);
    }
    // As the clock read where the session was run.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone(offsetS));
    return locale.toString(when, QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Lists the indexes of the earlier runs that still have attempts. A run whose attempts were all
// set aside is not offered, since history.attempts no longer holds any of them.
std::vector<quint32> sessionsNewestFirst(const History &history, const QByteArray &own)
{
    std::vector<bool> used(history.sessions.size(), false);
    for (const Attempt &a : history.attempts) {
        // The bound keeps an index outside the table from being written past the end of used.
        if (a.session < used.size()) {
            used[a.session] = true;
        }
    }
    std::vector<std::pair<qint64, quint32>> started;
    // Starts at 1: index 0 stands for the lines without a session and is no run to choose.
    for (std::size_t i = 1; i < history.sessions.size(); ++i) {
        qint64 utcMs = 0;
        qint32 offsetS = 0;
        if (!used[i] || history.sessions[i] == own) {
            continue;
        }
        // By the moment it started, whatever clock it was dated by; an unreadable column last.
        if (!parseIsoWithOffset(history.sessions[i], utcMs, offsetS)) {
            // The lowest value there is, which the descending sort below puts at the end.
            utcMs = std::numeric_limits<qint64>::min();
        }
        started.emplace_back(utcMs, static_cast<quint32>(i));
    }
    // Sorted by UTC time, so runs made under different offsets fall in their true order. Runs with
    // the same start, the unreadable ones among them, keep the order of their indexes.
    std::stable_sort(started.begin(), started.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<quint32> result;
    for (const auto &[when, index] : started) {
        result.push_back(index);
    }
    return result;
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
    // The choice carries a bare index, which may not fit the history given here; one past the end
    // gives an empty name instead of a read outside the table.
    const QByteArray session =
        period.session < history.sessions.size() ? history.sessions[period.session] : QByteArray();
    return QStringLiteral("Session du %1").arg(sessionName(session, locale));
}

QString comparedName(const StatsReport &report, const History &history, const QLocale &locale)
{
    if (!report.compared) {
        return QStringLiteral("—");
    }
    // The previous period has the kind of the shown one, so periodName() would call yesterday
    // "Aujourd'hui". A period picked by the user is really the one its kind names and goes to
    // periodName() below, as an earlier session does.
    if (report.comparison.kind == Comparison::Kind::Previous) {
        switch (report.compared->period) {
        case Period::Today:
            return QStringLiteral("Hier");
        case Period::Week:
            return QStringLiteral("Les 7 jours d'avant");
        case Period::Month:
            return QStringLiteral("Les 30 jours d'avant");
        default:
            break;
        }
    }
    return periodName(*report.compared, history, locale);
}

// Rounds to whole milliseconds and puts the direction in the words when the difference is sure, in
// a sign when it is not.
QString differenceWords(const std::optional<MedianDifference> &difference)
{
    if (!difference) {
        return QStringLiteral("pas de comparaison possible");
    }
    // Whole milliseconds, with a true minus sign.
    const auto signedMs = [](double ms) {
        // Rounded before the sign is looked at: −0.3 becomes 0 and is written without a minus.
        const int whole = qRound(ms);
        return whole < 0 ? QStringLiteral("−%1").arg(-whole) : QString::number(whole);
    };
    const MedianDifference &d = *difference;
    if (!d.sure()) {
        // The interval lies on both sides of 0 or touches it, so signs are kept: 4.4 with bounds
        // −3.6 and 12.2 reads "+4 ms, de −4 à 12 ms". The plus also follows the rounded value, so
        // 0.4 reads "0".
        return QStringLiteral("pas de différence sûre (%1%2 ms, de %3 à %4 ms)")
            .arg(qRound(d.differenceMs) > 0 ? QStringLiteral("+") : QString(),
                 signedMs(d.differenceMs), signedMs(d.lowMs), signedMs(d.highMs));
    }
    if (d.differenceMs > 0) {
        return QStringLiteral("plus lent de %1 ms (de %2 à %3 ms)")
            .arg(qRound(d.differenceMs))
            .arg(qRound(d.lowMs))
            .arg(qRound(d.highMs));
    }
    // "Plus rapide" already says the direction, so the signs are turned and the bounds change
    // places to stay in ascending order: −12.4 with bounds −21.7 and −3.2 reads "plus rapide de 12
    // ms (de 3 à 22 ms)".
    return QStringLiteral("plus rapide de %1 ms (de %2 à %3 ms)")
        .arg(qRound(-d.differenceMs))
        .arg(qRound(-d.highMs))
        .arg(qRound(-d.lowMs));
}

// Names one attempt by the clock time where it was made and by its outcome; a reaction also gets
// its delay, as in "14:03:27, 231,4 ms".
QString attemptLabel(const Attempt &attempt, const QLocale &locale)
{
    const QDateTime when =
        QDateTime::fromMSecsSinceEpoch(attempt.whenMs, QTimeZone(attempt.offsetS));
    const QString time = when.toString(QStringLiteral("HH:mm:ss"));
    switch (attempt.outcome) {
    case Outcome::Reaction:
        return time + QStringLiteral(", ") + formatMs(attempt.delayMs, locale);
    case Outcome::FalseStart:
        return time + QStringLiteral(", faux départ");
    case Outcome::Timeout:
        return time + QStringLiteral(", temps dépassé");
    }
    return time;
}

QString truncatedNote()
{
    // Plain spaces between the thousands, whatever the locale.
    QString number = QString::number(maxHistoryLines);
    // Goes from right to left, so an insertion does not shift the places still to come: 1000000
    // becomes "1000 000" at 4, then "1 000 000" at 1. Stopping above 0 keeps a number of six
    // digits from starting with a space.
    for (qsizetype at = number.size() - 3; at > 0; at -= 3) {
        number.insert(at, u' ');
    }
    return QStringLiteral("Seuls les %1 derniers essais sont lus.").arg(number);
}

QString countOf(qsizetype n, const QString &one, const QString &many)
{
    // French takes the singular for 0 and 1.
    return QString::number(n) + u' ' + (n > 1 ? many : one);
}

// French whatever the system's language, to go with the French words of the report.
QLocale statisticsLocale()
{
    QLocale french(QLocale::French, QLocale::France);
    french.setNumberOptions(QLocale::OmitGroupSeparator);
    return french;
}

// The one place that sets the rows of a set of figures, their order and their keys. The list has
// the same rows whatever the figures, a missing value showing as "—"; comparisonText() pairs two
// lists by index and depends on that.
QList<FigureLine> figureLines(const Figures &f, const QLocale &locale)
{
    const auto count = [](qsizetype n) { return QString::number(n); };
    const auto percent = [&](std::optional<double> value) {
        return formatNumber(value, 1, QStringLiteral(" %"), locale);
    };
    // The base that goes beside a value: times rest on the timed reactions, the false start rate
    // and the score on the attempts, the lapse rate on the valid stimuli.
    const QString timed = nOf(f.timed());
    const QString attempts = nOf(f.attempts());
    // Left empty when no tenth could be taken, so that no "(n = 0)" is printed beside the "—".
    const QString tenth = f.tenthCount > 0 ? nOf(f.tenthCount) : QString();
    const QString perSecond = QStringLiteral(" /s");
    // Each row is a key for the code, a label for the reader, the value as text and its n. Counts
    // leave n empty, since they are numbers of attempts themselves. The limits in the labels are
    // plain text and do not follow constants such as anticipationMs.
    return {
        {QStringLiteral("attempts"), QStringLiteral("Essais"), count(f.attempts()), {}},
        {QStringLiteral("timed"),
         QStringLiteral("Réactions chronométrées (≥ 100 ms)"),
         count(f.timed()),
         {}},
        {QStringLiteral("falseStarts"),
         QStringLiteral("Faux départs (avant le bip ou < 100 ms)"),
         count(f.falseStarts()),
         {}},
        {QStringLiteral("earlyPresses"),
         QStringLiteral("   dont appuis avant le bip"),
         count(f.earlyPresses),
         {}},
        {QStringLiteral("anticipations"),
         QStringLiteral("   dont réactions < 100 ms"),
         count(f.anticipations),
         {}},
        {QStringLiteral("falseStartRate"), QStringLiteral("Taux de faux départs"),
         percent(f.falseStartPercent()), attempts},
        {QStringLiteral("timeouts"),
         QStringLiteral("Temps dépassés (aucun appui)"),
         count(f.timeouts),
         {}},
        {QStringLiteral("lapses"),
         QStringLiteral("Inattentions (≥ 500 ms ou temps dépassé)"),
         count(f.lapses()),
         {}},
        {QStringLiteral("lapseRate"), QStringLiteral("Taux d'inattentions"),
         percent(f.lapsePercent()), nOf(f.validStimuli())},
        {QStringLiteral("lapsesAndFalseStarts"),
         QStringLiteral("Inattentions + faux départs"),
         count(f.lapsesAndFalseStarts()),
         {}},
        {QStringLiteral("performanceScore"), QStringLiteral("Score de performance"),
         percent(f.performanceScore()), attempts},
        {QStringLiteral("best"), QStringLiteral("Meilleur"), formatMs(f.best, locale), timed},
        {QStringLiteral("median"), QStringLiteral("Médiane"), formatMs(f.median, locale), timed},
        {QStringLiteral("mean"), QStringLiteral("Moyenne"), formatMs(f.mean, locale), timed},
        {QStringLiteral("sd"), QStringLiteral("Écart type (n − 1)"), formatMs(f.sd, locale), timed},
        {QStringLiteral("p10"), QStringLiteral("10e centile"), formatMs(f.p10, locale), timed},
        {QStringLiteral("p90"), QStringLiteral("90e centile"), formatMs(f.p90, locale), timed},
        {QStringLiteral("fastestTenth"), QStringLiteral("10 % les plus rapides (temps moyen)"),
         formatMs(f.fastestTenthMs, locale), tenth},
        {QStringLiteral("speed"), QStringLiteral("Vitesse moyenne (1000/temps)"),
         formatNumber(f.speed, 2, perSecond, locale), timed},
        {QStringLiteral("slowestTenth"), QStringLiteral("10 % les plus lents (1000/temps)"),
         formatNumber(f.slowestTenthSpeed, 2, perSecond, locale), tenth},
    };
}

// Gives the hour bands first and the weekdays after them. reportText() places its two headings by
// position, so this order has to stay.
QList<WhenLine> whenLines(const WhenFigures &when, const QLocale &locale)
{
    // Keys are plain ASCII, apart from the accented names shown to the reader, which lets
    // fromLatin1 read them below. Keys and names must stay in the order of byHourBand.
    static const std::array<const char *, hourBandCount> bandKeys{"nuit", "matin", "apresmidi",
                                                                  "soir"};
    static const std::array<QString, hourBandCount> bandNames{
        QStringLiteral("Nuit"), QStringLiteral("Matin"), QStringLiteral("Après-midi"),
        QStringLiteral("Soir")};
    static const std::array<const char *, 7> dayKeys{"lundi",    "mardi",  "mercredi", "jeudi",
                                                     "vendredi", "samedi", "dimanche"};
    // Two different bases meet in a line: the median and the n given rest on the timed reactions,
    // while the lapse rate is a share of the valid stimuli.
    const auto line = [&](const QString &key, const QString &label, const Figures &f) {
        return WhenLine{key, label, formatMs(f.median, locale),
                        formatNumber(f.lapsePercent(), 1, QStringLiteral(" %"), locale),
                        nOf(f.timed())};
    };
    QList<WhenLine> lines;
    for (std::size_t i = 0; i < hourBandCount; ++i) {
        // The hours in the label come from the edges themselves; band i runs from edge i to edge i
        // + 1, so there is one more edge than there are bands.
        lines.append(line(QString::fromLatin1(bandKeys[i]),
                          QStringLiteral("%1 (%2 h – %3 h)")
                              .arg(bandNames[i])
                              .arg(hourBandEdges[i])
                              .arg(hourBandEdges[i + 1]),
                          when.byHourBand[i]));
    }
    // Index 0 of byWeekday is Monday, as in dayKeys.
    for (std::size_t i = 0; i < 7; ++i) {
        const QString key = QString::fromLatin1(dayKeys[i]);
        // A copy of the key, of which the first letter alone is raised: "lundi" stays the key and
        // "Lundi" becomes the label.
        QString label = key;
        label[0] = label[0].toUpper();
        lines.append(line(key, label, when.byWeekday[i]));
    }
    return lines;
}

// Fixed prose: the limits, the numbers of resamplings and the hours in it are not taken from the
// code, so a change to a calculation has to be made here as well. Each paragraph ends with a line
// break, which reportText() uses to indent the text.
QString methodText()
{
    return QStringLiteral(
        "Issues d'un test de vigilance psychomotrice (PVT) telles que les définissent Basner et "
        "Dinges (2011, « Maximizing sensitivity of the PVT to sleep loss », Sleep 34(5) : "
        "581-591) et les conventions du PVT qu'ils passent en revue. n : le nombre de valeurs "
        "sur lesquelles chaque chiffre est calculé.\n"
        "Réactions chronométrées : appuis après le bip en 100 ms et plus ; les temps sont "
        "calculés sur elles seules.\n"
        "Faux départs : appuis avant le bip et réactions de moins de 100 ms (anticipations), en "
        "nombre et en pourcentage des essais.\n"
        "Inattentions (lapses) : réactions de 500 ms et plus et temps dépassés (aucun appui), en "
        "nombre et en pourcentage des stimuli valides (réactions chronométrées et temps "
        "dépassés).\n"
        "Inattentions + faux départs : leur somme. Score de performance : 100 % moins les "
        "inattentions et faux départs en pourcentage des stimuli valides et des faux départs, "
        "c'est-à-dire de tous les essais (Basner et Dinges 2011).\n"
        "Écart type : écart type d'échantillon, divisé par n − 1.\n"
        "Centiles et médiane : interpolation linéaire entre les deux rangs voisins du rang "
        "p × (n − 1), comme PERCENTILE.INC (CENTILE.INCLURE) d'un tableur.\n"
        "10 % les plus rapides : temps moyen, en ms, du dixième des réactions chronométrées "
        "(arrondi vers le bas, au moins une) le plus rapide.\n"
        "Vitesse moyenne : moyenne de 1000 / temps de réaction, en réactions par seconde.\n"
        "10 % les plus lents : moyenne de 1000 / temps sur le dixième le plus lent.\n"
        "Comparaison : différence des médianes des réactions chronométrées (la période moins "
        "l'autre) et son intervalle à 95 % par bootstrap des centiles : 2000 rééchantillonnages "
        "avec remise de chaque période, tirés d'une graine fixe (les mêmes essais donnent "
        "toujours le même intervalle) ; au-delà de 5 000 réactions, 5 000 tirages par "
        "rééchantillonnage et l'intervalle ramené à la taille réelle (racine du rapport). "
        "« Pas de différence sûre » : l'intervalle contient 0.\n"
        "Par moment : nuit de 0 h à 6 h, matin de 6 h à 12 h, après-midi de 12 h à 18 h, soir "
        "de 18 h à 24 h, à l'heure locale où l'essai s'est terminé ; par jour de la semaine, "
        "le jour où la session a commencé. Une session compte pour le jour où elle a commencé "
        "(une session de 23 h 50 à 0 h 10 est celle du premier soir), dans le choix de la "
        "période et dans la médiane par jour ; chaque essai est daté à l'heure du lieu où il a "
        "été fait.\n"
        "Par sortie son : les mêmes chiffres pour chaque sortie par laquelle le bip est passé, "
        "telle que l'historique la nomme (le nom stable que lui donne le serveur son) ; le délai "
        "annoncé par le serveur est la médiane de ceux notés à chaque bip, la correction celle "
        "du dernier essai, avec l'écart quand elle a changé. Les lignes écrites avant que "
        "l'historique note la sortie sont comptées à part, comme les appuis avant le bip, qui "
        "ne sont passés par aucune sortie.");
}

namespace {

// Writes a title line with the number of attempts, then one row for each figure. outputsText()
// looks for the end of the title line to add its own rows there.
QString figuresText(const QString &title, const Figures &figures, const QLocale &locale)
{
    QString text = title + QStringLiteral(" : ") +
                   countOf(figures.attempts(), QStringLiteral("essai"), QStringLiteral("essais")) +
                   u'\n';
    for (const FigureLine &line : figureLines(figures, locale)) {
        // Already in the title line above. The test is on the key, so the label can be reworded
        // freely.
        if (line.key == QLatin1String("attempts")) {
            continue;
        }
        // Two spaces, a label padded to 44 and one more space: the values line up at column 47.
        // leftJustified pads but does not cut, so a longer label pushes its value to the right
        // instead of losing letters.
        QString row = QStringLiteral("  ") +
                      QString(line.label + QStringLiteral(" :")).leftJustified(44) + u' ' +
                      line.value;
        if (!line.n.isEmpty()) {
            // The n stands at column 64, which leaves 17 characters to the value before the
            // columns stop lining up.
            row = row.leftJustified(64) + QStringLiteral(" (n = ") + line.n + u')';
        }
        text += row + u'\n';
    }
    return text;
}

/// Each device's figures, with what the server reported for it and the correction applied.
QString outputsText(const StatsReport &report, const History &history, const QLocale &locale)
{
    QString text =
        QStringLiteral("Par sortie son (%1) :\n").arg(periodName(report.period, history, locale));
    // The same widths as in figuresText(), so that the two device rows line up with the figures
    // they are put among; change both together.
    const auto row = [](const QString &label, const QString &value) -> QString {
        return QStringLiteral("  ") + QString(label + QStringLiteral(" :")).leftJustified(44) +
               u' ' + value;
    };
    for (const OutputFigures &output : report.byOutput) {
        // The quotation marks are for real device names; the other two groups get the descriptive
        // words of outputLabel().
        const QString title = output.kind == OutputFigures::Kind::Device
                                  ? QStringLiteral("Sortie « %1 »").arg(output.name)
                                  : outputLabel(output);
        QString figures = figuresText(title, output.figures, locale);
        // Just past the line break that ends the title, so the device rows go between the title
        // and the first figure.
        const qsizetype titleEnd = figures.indexOf(u'\n') + 1;
        QString device = row(QStringLiteral("Délai annoncé par le serveur (médiane)"),
                             reportedDelayText(output, locale));
        // The n counts the lines that give a delay, which can be fewer than the group's attempts;
        // with none the value is "—" and no n follows.
        if (output.reportedCount > 0) {
            device =
                device.leftJustified(64) + QStringLiteral(" (n = %1)").arg(output.reportedCount);
        }
        device += u'\n' +
                  row(QStringLiteral("Correction appliquée"), correctionText(output, locale)) +
                  u'\n';
        figures.insert(titleEnd, device);
        text += figures;
    }
    return text;
}

QString comparisonText(const StatsReport &report, const History &history, const QLocale &locale)
{
    const QString other = comparedName(report, history, locale);
    // Both names go into one arg() call, which fills the places in a single pass: a "%2" inside
    // the first name, which can hold a session column as it was written, is not taken for a place
    // to fill.
    QString text = QStringLiteral("Comparaison, tous les modes : %1 / %2\n")
                       .arg(periodName(report.period, history, locale), other);
    if (!report.compared) {
        return text + QStringLiteral("  pas de période avant celle-ci\n");
    }
    // Both lists come from figureLines(), so row i is the same figure on both sides and the label
    // is taken from the shown period alone.
    const QList<FigureLine> shown = figureLines(report.byRange[0], locale);
    const QList<FigureLine> compared = figureLines(report.comparedFigures, locale);
    const auto cell = [](const FigureLine &line) -> QString {
        return line.n.isEmpty() ? line.value
                                : line.value + QStringLiteral(" (n = ") + line.n + u')';
    };
    for (qsizetype i = 0; i < shown.size(); ++i) {
        text += QStringLiteral("  ") +
                QString(shown[i].label + QStringLiteral(" :")).leftJustified(44) + u' ' +
                cell(shown[i]).leftJustified(24) + QStringLiteral(" | ") + cell(compared[i]) +
                u'\n';
    }
    text +=
        QStringLiteral("  Différence des médianes : ") + differenceWords(report.difference) + u'\n';
    // The medians are then not taken from two separate sets of attempts, and the reader is told so
    // beside the difference.
    if (report.overlapping) {
        text += QStringLiteral("  Les deux périodes ont des essais en commun.\n");
    }
    return text;
}

} // namespace

// Lays out a finished report as plain text and works out no figures itself. Optional parts are
// printed only when the report holds them, so the caller decides on devices and comparison by what
// it filled in.
QString reportText(const StatsReport &report, const History &history, const QString &path,
                   const QLocale &locale)
{
    QString text = QStringLiteral("Historique : ") + path + u'\n';
    text += QStringLiteral("Période : ") + periodName(report.period, history, locale) + u'\n';
    if (report.truncated) {
        text += truncatedNote() + u'\n';
    }
    text += figuresText(QStringLiteral("Tous les modes"), report.byRange[0], locale);
    for (const Range range : ranges) {
        // Entry 0 holds all the modes together, so a range is found at its enumerator's value plus
        // one.
        const Figures &f = report.byRange[1 + static_cast<std::size_t>(range)];
        // A range without attempts is left out rather than printed as a block of "—".
        if (f.attempts() > 0) {
            text += figuresText(rangeName(range), f, locale);
        }
    }
    // Worked out only when asked for; a period without attempts has no device either.
    if (!report.byOutput.empty()) {
        text += outputsText(report, history, locale);
    }
    if (report.comparison.kind != Comparison::Kind::None) {
        text += comparisonText(report, history, locale);
    }
    // This count and the next are about the whole file, not the period, which their words say; at
    // zero the line is left out.
    if (report.skippedLines > 0) {
        text += QStringLiteral("Lignes illisibles ignorées, dans tout le fichier : %1\n")
                    .arg(report.skippedLines);
    }
    if (report.setAside > 0) {
        text += QStringLiteral("Essais écartés, dans tout le fichier : %1\n").arg(report.setAside);
    }
    text += QStringLiteral("Méthodes :\n  ") +
            QString(methodText()).replace(u'\n', QStringLiteral("\n  ")) + u'\n';
    const QList<WhenLine> when = whenLines(report.when, locale);
    for (qsizetype i = 0; i < when.size(); ++i) {
        if (i == 0) {
            text += QStringLiteral("Par moment de la journée (heure locale de l'essai) :\n");
        } else if (i == qsizetype(hourBandCount)) {
            text += QStringLiteral("Par jour de la semaine (jour où la session a commencé) :\n");
        }
        text += QStringLiteral("  ") +
                QString(when[i].label + QStringLiteral(" :")).leftJustified(22) +
                QStringLiteral(" médiane ") + when[i].median.leftJustified(10) +
                QStringLiteral(" inattentions ") + when[i].lapseRate.leftJustified(8) +
                QStringLiteral(" (n = ") + when[i].n + QStringLiteral(")\n");
    }
    text += QStringLiteral("Médiane par jour (90 derniers jours) :\n");
    // The heading is printed in any case, so an empty chart gets a line saying so.
    if (report.days.empty()) {
        text += QStringLiteral("  aucune réaction\n");
    }
    for (const DayFigure &day : report.days) {
        text += QStringLiteral("  ") + locale.toString(dateOfDay(day.day), QLocale::ShortFormat) +
                QStringLiteral("  ") + formatMs(day.medianMs, locale) +
                QStringLiteral("  (n = %1, %2)\n")
                    .arg(day.count)
                    .arg(countOf(day.reactions, QStringLiteral("réaction"),
                                 QStringLiteral("réactions")));
    }
    text += QStringLiteral("Histogramme des réactions (10 ms) :\n");
    const Histogram &h = report.histogram;
    for (std::size_t i = 0; i < h.bins.size(); ++i) {
        // Empty bins are passed over, so gaps between the lines are bins without a reaction.
        if (h.bins[i] > 0) {
            // The bounds follow from the index and the width: bin 23 at 10 ms reads "230–240 ms".
            const int from = static_cast<int>(static_cast<double>(i) * h.binMs);
            const int to = static_cast<int>(static_cast<double>(i + 1) * h.binMs);
            text += QStringLiteral("  %1–%2 ms : %3\n").arg(from).arg(to).arg(h.bins[i]);
        }
    }
    // Reactions beyond the last bin are counted together; with the limit of 1000 used by
    // reportOf() the line begins "≥ 1000 ms".
    if (h.overflow > 0) {
        text += QStringLiteral("  ≥ %1 ms : %2\n").arg(static_cast<int>(h.limitMs)).arg(h.overflow);
    }
    return text;
}

} // namespace ubrin::history
