// SPDX-License-Identifier: GPL-3.0-or-later
// Every outcome the statistics give, over one small history written as a file, against values
// worked out by hand; each is checked as the window shows it (figureLines) and as `--stats`
// prints it (reportText), so that the two cannot drift apart.
#include "AttemptLine.h"
#include "HistoryReader.h"
#include "StatsReport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ubrin::history;

namespace {

// 2026-12-22, the day the figures are asked for.
const qint64 today = QDate(1970, 1, 1).daysTo(QDate(2026, 12, 22));

/// The history: Paris time in winter (+01:00), Rapide 12 s throughout, three sessions.
///   15 December, 10:00–10:03: reactions of 300, 320, 340 and 360 ms; at 10:04 one of 900 ms,
///   set aside; at 10:05 one of 1000 ms, set aside and restored.
///   A session from 21 December 23:50 over midnight: 310 ms at 23:55, 330 ms at 00:05.
///   22 December, 09:00–09:11: 200, 250, 50 (an anticipation), a press before the beep, a
///   time-out, 600 (a lapse), 400, 300, 220, 280, 260 and 240 ms.
QByteArray generatedHistory()
{
    QByteArray text = QByteArray(headerLine) + '\n';
    QByteArray session;
    const auto add = [&](const char *when, const char *outcome, const char *delay) {
        text += QByteArray(when) + "+01:00," + outcome + ',' + delay + ",Rapide,12,4.000,test," +
                session + '\n';
    };
    session = "2026-12-15T09:59:00.000+01:00";
    add("2026-12-15T10:00:00.000", "reaction", "300.000");
    add("2026-12-15T10:01:00.000", "reaction", "320.000");
    add("2026-12-15T10:02:00.000", "reaction", "340.000");
    add("2026-12-15T10:03:00.000", "reaction", "360.000");
    add("2026-12-15T10:04:00.000", "reaction", "900.000");
    add("2026-12-15T10:05:00.000", "reaction", "1000.000");
    add("2026-12-15T10:04:00.000", "set_aside", "900.000");
    add("2026-12-15T10:05:00.000", "set_aside", "1000.000");
    add("2026-12-15T10:05:00.000", "restored", "1000.000");
    session = "2026-12-21T23:50:00.000+01:00";
    add("2026-12-21T23:55:00.000", "reaction", "310.000");
    add("2026-12-22T00:05:00.000", "reaction", "330.000");
    session = "2026-12-22T08:59:00.000+01:00";
    const char *delays[] = {"200.000", "250.000", "50.000",  "",        "",        "600.000",
                            "400.000", "300.000", "220.000", "280.000", "260.000", "240.000"};
    for (int minute = 0; minute < 12; ++minute) {
        const QByteArray when =
            "2026-12-22T09:" + QByteArray::number(minute).rightJustified(2, '0') + ":00.000";
        const char *outcome = minute == 3 ? "false_start" : minute == 4 ? "timeout" : "reaction";
        add(when.constData(), outcome, delays[minute]);
    }
    return text;
}

} // namespace

class OutcomesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("attempts.csv"));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(generatedHistory());
        file.close();
        m_history = readHistory(m_path);
        QCOMPARE(m_history.skippedLines, 0);
        QCOMPARE(m_history.attempts.size(), std::size_t(19));
        QCOMPARE(m_history.setAside, 1);
    }

    void eachOutcome_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("n");
        const int day = int(Period::Today);
        const int all = int(Period::All);
        // Today: 12 attempts; timed 200, 220, 240, 250, 260, 280, 300, 400, 600 (9).
        QTest::newRow("today: attempts") << day << "attempts"
                                         << "12"
                                         << "";
        QTest::newRow("today: timed reactions") << day << "timed"
                                                << "9"
                                                << "";
        // The press before the beep and the 50 ms reaction.
        QTest::newRow("today: false starts with the anticipation") << day << "falseStarts"
                                                                   << "2"
                                                                   << "";
        QTest::newRow("today: of which before the beep") << day << "earlyPresses"
                                                         << "1"
                                                         << "";
        QTest::newRow("today: of which under 100 ms") << day << "anticipations"
                                                      << "1"
                                                      << "";
        QTest::newRow("today: false starts, 2 of 12") << day << "falseStartRate"
                                                      << "16,7 %"
                                                      << "12";
        // 600 ms and the time-out, among 9 timed reactions and 1 time-out.
        QTest::newRow("today: lapses with the time-out") << day << "lapses"
                                                         << "2"
                                                         << "";
        QTest::newRow("today: lapses, 2 of 10") << day << "lapseRate"
                                                << "20,0 %"
                                                << "10";
        QTest::newRow("today: lapses and false starts") << day << "lapsesAndFalseStarts"
                                                        << "4"
                                                        << "";
        // 100 − 100 × 4 / 12.
        QTest::newRow("today: performance score") << day << "performanceScore"
                                                  << "66,7 %"
                                                  << "12";
        QTest::newRow("today: median, the 5th of 9") << day << "median"
                                                     << "260,0 ms"
                                                     << "9";
        QTest::newRow("today: mean, 2750 / 9") << day << "mean"
                                               << "305,6 ms"
                                               << "9";
        // Rank 0.8: 200 + 0.8 × 20; rank 7.2: 400 + 0.2 × 200.
        QTest::newRow("today: 10th centile") << day << "p10"
                                             << "216,0 ms"
                                             << "9";
        QTest::newRow("today: 90th centile") << day << "p90"
                                             << "440,0 ms"
                                             << "9";
        // A tenth of 9 is less than one: the one fastest, the one slowest.
        QTest::newRow("today: fastest tenth in ms") << day << "fastestTenth"
                                                    << "200,0 ms"
                                                    << "1";
        QTest::newRow("today: slowest tenth, 1000 / 600") << day << "slowestTenth"
                                                          << "1,67 /s"
                                                          << "1";
        // (5 + 4.545 + 4.167 + 4 + 3.846 + 3.571 + 3.333 + 2.5 + 1.667) / 9.
        QTest::newRow("today: mean 1000/RT") << day << "speed"
                                             << "3,63 /s"
                                             << "9";
        // Every attempt: the five of 15 December kept (the 900 ms set aside, the 1000 ms
        // restored) and the two of the night come on top: 16 timed.
        QTest::newRow("all: attempts, the one set aside left out") << all << "attempts"
                                                                   << "19"
                                                                   << "";
        QTest::newRow("all: median of 16, between 300 and 310") << all << "median"
                                                                << "305,0 ms"
                                                                << "16";
        QTest::newRow("all: lapses, 3 of 17, the restored one among them") << all << "lapseRate"
                                                                           << "17,6 %"
                                                                           << "17";
        QTest::newRow("all: false starts, 2 of 19") << all << "falseStartRate"
                                                    << "10,5 %"
                                                    << "19";
        QTest::newRow("all: a tenth of 16 is 1") << all << "fastestTenth"
                                                 << "200,0 ms"
                                                 << "1";
    }
    void eachOutcome()
    {
        QFETCH(int, period);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, n);
        const StatsReport report = reportOf(m_history, {}, {static_cast<Period>(period), 0}, today);
        const QLocale locale = statisticsLocale();
        const QList<FigureLine> lines = figureLines(report.byRange[0], locale);
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const FigureLine &l) { return l.key == key; });
        QVERIFY2(line != lines.end(), qPrintable(key));
        QCOMPARE(line->value, value);
        QCOMPARE(line->n, n);
        // The terminal's line of the same figure, in the first group (all modes); the number of
        // attempts is said in the group's heading.
        const QString text = reportText(report, m_history, m_path, locale);
        if (key == QLatin1String("attempts")) {
            QVERIFY(text.contains(QStringLiteral("Tous les modes : ") + value +
                                  QStringLiteral(" essais\n")));
            return;
        }
        const QStringList printed = text.split(u'\n');
        const auto row = std::find_if(printed.begin(), printed.end(), [&](const QString &r) {
            return r.startsWith(QStringLiteral("  ") + line->label + QStringLiteral(" :"));
        });
        QVERIFY2(row != printed.end(), qPrintable(line->label));
        QVERIFY2(row->contains(u' ' + value), qPrintable(*row));
        QCOMPARE(row->contains(QStringLiteral("(n = ") + n + u')'), !n.isEmpty());
    }

    void differenceOfMedians_data()
    {
        QTest::addColumn<QList<double>>("shown");
        QTest::addColumn<QList<double>>("other");
        QTest::addColumn<QString>("words");
        using D = QList<double>;
        // Every resample of a constant set has its median: the interval is the difference.
        QTest::newRow("slower, constant sets")
            << D(20, 223) << D(20, 200) << "plus lent de 23 ms (de 23 à 23 ms)";
        QTest::newRow("faster, constant sets")
            << D(5, 180) << D(5, 200) << "plus rapide de 20 ms (de 20 à 20 ms)";
        // Two values each: a resample's median is the lower, the middle or the upper one with
        // chances 1/4, 1/2, 1/4, so the differences run from 290 to 310 ms, each end with a
        // chance of 1/16, more than the 2.5 % each side leaves out.
        QTest::newRow("two values each, far apart")
            << D{500, 510} << D{200, 210} << "plus lent de 300 ms (de 290 à 310 ms)";
        // The same two values on both sides: differences from −10 to 10 ms, each end 1/16.
        QTest::newRow("the same set twice")
            << D{200, 210} << D{200, 210} << "pas de différence sûre (0 ms, de −10 à 10 ms)";
        QTest::newRow("nothing to compare with") << D{250} << D{} << "pas de comparaison possible";
        // More reactions than a resample draws: the narrowing keeps a constant set's interval.
        QTest::newRow("longer than a resample draws")
            << D(30'000, 210) << D(25'000, 200) << "plus lent de 10 ms (de 10 à 10 ms)";
    }
    void differenceOfMedians()
    {
        QFETCH(QList<double>, shown);
        QFETCH(QList<double>, other);
        QFETCH(QString, words);
        const std::vector<double> a(shown.begin(), shown.end());
        const std::vector<double> b(other.begin(), other.end());
        const std::optional<MedianDifference> difference = compareMedians(a, b);
        QCOMPARE(differenceWords(difference), words);
        // Seeded: the same sets give the same interval every time.
        const std::optional<MedianDifference> again = compareMedians(a, b);
        QCOMPARE(again.has_value(), difference.has_value());
        if (difference) {
            QCOMPARE(again->lowMs, difference->lowMs);
            QCOMPARE(again->highMs, difference->highMs);
        }
    }

    void comparedPeriods_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("other");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qsizetype>("comparedTimed");
        QTest::addColumn<std::optional<double>>("comparedMedian");
        QTest::addColumn<std::optional<double>>("difference");
        QTest::addColumn<bool>("overlapping");
        using O = std::optional<double>;
        const int previous = int(Comparison::Kind::Previous);
        const int another = int(Comparison::Kind::Other);
        // Yesterday holds the session begun at 23:50, its 00:05 attempt included: 320 ms.
        QTest::newRow("today and yesterday, the session over midnight")
            << int(Period::Today) << previous << 0 << "Hier" << qsizetype(2) << O(320) << O(-60)
            << false;
        // 16–22 December (the 22nd's nine and the night's two: 280 ms) beside 9–15 December
        // (340 ms).
        QTest::newRow("the week and the week before")
            << int(Period::Week) << previous << 0 << "Les 7 jours d'avant" << qsizetype(5) << O(340)
            << O(-60) << false;
        QTest::newRow("today beside the last 30 days, which hold it")
            << int(Period::Today) << another << int(Period::Month) << "30 derniers jours"
            << qsizetype(16) << O(305) << O(-45) << true;
    }
    void comparedPeriods()
    {
        QFETCH(int, period);
        QFETCH(int, kind);
        QFETCH(int, other);
        QFETCH(QString, name);
        QFETCH(qsizetype, comparedTimed);
        QFETCH(std::optional<double>, comparedMedian);
        QFETCH(std::optional<double>, difference);
        QFETCH(bool, overlapping);
        const Comparison comparison{Comparison::Kind(kind), {Period(other), 0}};
        const StatsReport report = reportOf(m_history, {}, {Period(period), 0}, today, comparison);
        const QLocale locale = statisticsLocale();
        QCOMPARE(comparedName(report, m_history, locale), name);
        QCOMPARE(report.comparedFigures.timed(), comparedTimed);
        QCOMPARE(report.comparedFigures.median, comparedMedian);
        QCOMPARE(report.difference.has_value(), difference.has_value());
        if (difference) {
            QCOMPARE(report.difference->differenceMs, *difference);
            QVERIFY(report.difference->lowMs <= *difference);
            QVERIFY(report.difference->highMs >= *difference);
        }
        QCOMPARE(report.overlapping, overlapping);
        // The terminal says the same words as the window.
        const QString text = reportText(report, m_history, m_path, locale);
        QVERIFY2(text.contains(QStringLiteral("Différence des médianes : ") +
                               differenceWords(report.difference)),
                 qPrintable(text));
    }

    void byMoment_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("median");
        QTest::addColumn<QString>("lapseRate");
        QTest::addColumn<QString>("n");
        const int day = int(Period::Today);
        const int all = int(Period::All);
        QTest::newRow("today, the morning: all nine") << day << "matin"
                                                      << "260,0 ms"
                                                      << "20,0 %"
                                                      << "9";
        // 00:05 on the 22nd, but of the session begun the evening before: not today's.
        QTest::newRow("today, the night: the session over midnight is yesterday's") << day << "nuit"
                                                                                    << "—"
                                                                                    << "—"
                                                                                    << "0";
        QTest::newRow("all, the night: 330 ms at 00:05") << all << "nuit"
                                                         << "330,0 ms"
                                                         << "0,0 %"
                                                         << "1";
        QTest::newRow("all, the evening: 310 ms at 23:55") << all << "soir"
                                                           << "310,0 ms"
                                                           << "0,0 %"
                                                           << "1";
        // Both Tuesdays (15th and 22nd): 14 timed; lapses 600, 1000 and the time-out of 15.
        QTest::newRow("all, Tuesdays") << all << "mardi"
                                       << "300,0 ms"
                                       << "20,0 %"
                                       << "14";
        // The session begun on Monday 21st, its 00:05 attempt included.
        QTest::newRow("all, Mondays: the whole session of the 21st") << all << "lundi"
                                                                     << "320,0 ms"
                                                                     << "0,0 %"
                                                                     << "2";
        QTest::newRow("all, Sundays: none") << all << "dimanche"
                                            << "—"
                                            << "—"
                                            << "0";
    }
    void byMoment()
    {
        QFETCH(int, period);
        QFETCH(QString, key);
        QFETCH(QString, median);
        QFETCH(QString, lapseRate);
        QFETCH(QString, n);
        const StatsReport report = reportOf(m_history, {}, {Period(period), 0}, today);
        const QLocale locale = statisticsLocale();
        const QList<WhenLine> lines = whenLines(report.when, locale);
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const WhenLine &l) { return l.key == key; });
        QVERIFY(line != lines.end());
        QCOMPARE(line->median, median);
        QCOMPARE(line->lapseRate, lapseRate);
        QCOMPARE(line->n, n);
        // The terminal's row says the same.
        const QStringList printed = reportText(report, m_history, m_path, locale).split(u'\n');
        const auto row = std::find_if(printed.begin(), printed.end(), [&](const QString &r) {
            return r.startsWith(QStringLiteral("  ") + line->label + QStringLiteral(" :"));
        });
        QVERIFY(row != printed.end());
        QVERIFY2(row->contains(QStringLiteral(" médiane ") + median) &&
                     row->contains(QStringLiteral(" inattentions ") + lapseRate) &&
                     row->endsWith(QStringLiteral("(n = ") + n + u')'),
                 qPrintable(*row));
    }

    void sessionsNewestFirst()
    {
        // In the file's order: one at home, one abroad (its clock 9 hours behind), one at home
        // the same morning, one whose only attempt was set aside.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sessions.csv"));
        QByteArray text = QByteArray(headerLine) + '\n';
        const auto add = [&](const char *when, const char *outcome, const char *session) {
            text += QByteArray(when) + ',' + outcome + ",250.000,Rapide,12,4.000,test," + session +
                    '\n';
        };
        add("2026-12-20T10:01:00.000+01:00", "reaction", "2026-12-20T10:00:00.000+01:00");
        add("2026-12-21T00:01:00.000-08:00", "reaction", "2026-12-21T00:00:00.000-08:00");
        add("2026-12-21T08:01:00.000+01:00", "reaction", "2026-12-21T08:00:00.000+01:00");
        add("2026-12-21T09:01:00.000+01:00", "reaction", "2026-12-21T09:00:00.000+01:00");
        add("2026-12-21T09:01:00.000+01:00", "set_aside", "2026-12-21T09:00:00.000+01:00");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        const History read = readHistory(path);
        QStringList names;
        for (const quint32 session : ubrin::history::sessionsNewestFirst(read)) {
            names.append(QString::fromLatin1(read.sessions[session]));
        }
        // Abroad, midnight there was 08:00 UTC: after 07:00 UTC at home.
        QCOMPARE(names, (QStringList{QStringLiteral("2026-12-21T00:00:00.000-08:00"),
                                     QStringLiteral("2026-12-21T08:00:00.000+01:00"),
                                     QStringLiteral("2026-12-20T10:00:00.000+01:00")}));
        // This run's own is left to "Cette session".
        QCOMPARE(ubrin::history::sessionsNewestFirst(read, "2026-12-21T00:00:00.000-08:00").size(),
                 std::size_t(2));
    }

    void frenchWhateverTheLocale()
    {
        // A terminal under LANG=C: dates, decimals and plurals stay those of the window.
        QLocale::setDefault(QLocale::c());
        const StatsReport report = reportOf(m_history, {}, {Period::All, 0}, today);
        const QString text = reportText(report, m_history, m_path, statisticsLocale());
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QVERIFY2(text.contains(QStringLiteral("15/12/2026  340,0 ms  (n = 5, 5 réactions)")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Rapide 12 s : 19 essais\n")));
        // The session over midnight is the 21st's, whole; the 22nd has its own nine.
        QVERIFY(text.contains(QStringLiteral("21/12/2026  320,0 ms  (n = 2, 2 réactions)")));
        QVERIFY(text.contains(QStringLiteral("22/12/2026  260,0 ms  (n = 9, 10 réactions)")));
        QCOMPARE(countOf(1, QStringLiteral("essai"), QStringLiteral("essais")),
                 QStringLiteral("1 essai"));
        QCOMPARE(countOf(0, QStringLiteral("réaction"), QStringLiteral("réactions")),
                 QStringLiteral("0 réaction"));
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    History m_history;
};

QTEST_MAIN(OutcomesTest)
#include "tst_outcomes.moc"
