// SPDX-License-Identifier: GPL-3.0-or-later
#include "Announcer.h"
#include "AttemptLine.h"
#include "FormStatistiques.h"
#include "HistoryRecorder.h"
#include "LazyWindow.h"
#include "MessageBox.h"

#include <QAccessible>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace ubrin;

namespace {

// Drives the statistics window over a small attempts file and checks its figures, charts, export,
// spoken names and keyboard paths. Attempts reach the window by two routes: the CSV history it
// reads from a path, and a recorder that holds the current session. The fixture writes one shared
// file whose lines are chosen so that each period gives different figures, and fixes the day
// through a callback. Tests that need marks, more ranges or devices write a history in a directory
// of their own, so the shared bytes stay as written. Message boxes are caught in a list instead of
// being shown.
constexpr qint64 day = 86'400'000;
// 2026-12-22, noon UTC.
const qint64 today = QDate(1970, 1, 1).daysTo(QDate(2026, 12, 22));
const qint64 noon = today * day + 12 * 3'600'000;

// Makes one history line in the "Rapide" 12-second range. An empty delay leaves two commas in a
// row, as for a time-out or a false start, which have no reaction time.
QByteArray line(qint64 utcMs, const char *outcome, const char *delay)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC);
    return history::isoWithOffset(when) + ',' + outcome + ',' + delay + ",Rapide,12,3.000,test\n";
}

/// A recorder whose attempts are this session's, written to a file of its own.
struct Session
{
    // The clock moves on one second before it answers, so after m_when is set to noon the first
    // attempt is stamped 12:00:01 and the third 12:00:03. The callback keeps a pointer to this
    // object, which therefore must not be copied or moved while the recorder lives.
    explicit Session(const QString &path)
        : recorder(
              {.log = history::AttemptLog(path),
               .soundName = {},
               .unwritable = {},
               .next = nullptr,
               .now = [this] { return QDateTime::fromMSecsSinceEpoch(m_when += 1000, Qt::UTC); },
               .session = "2026-12-22T12:00:00.000+00:00"})
    {
    }
    // Takes milliseconds, as the window shows them, and hands the recorder seconds: 250 becomes
    // 0.25.
    void react(double ms)
    {
        recorder.attemptEnded({.outcome = AttemptEnd::Outcome::Reaction,
                               .delaySeconds = ms / 1000.0,
                               .waitSeconds = 3.0,
                               .maxWaitSeconds = 12,
                               .mode = QStringLiteral("Rapide")});
    }
    void falseStart()
    {
        recorder.attemptEnded({.outcome = AttemptEnd::Outcome::FalseStart,
                               .waitSeconds = 3.0,
                               .maxWaitSeconds = 12,
                               .mode = QStringLiteral("Rapide")});
    }
    // Declared before the recorder so that it is initialized first, since the recorder's clock
    // reads and changes it.
    qint64 m_when = 0;
    history::HistoryRecorder recorder;
};

// The search goes through all descendants and finds hidden labels too, so a text says nothing
// about visibility. A missing label reads as "(none)" and makes the comparison fail with that word
// instead of crashing.
QString valueOf(QWidget &window, const char16_t *name)
{
    auto *label = window.findChild<QLabel *>(QString::fromUtf16(name));
    return label ? label->text() : QStringLiteral("(none)");
}

} // namespace

// The slots run in the order they are declared, with init and cleanup around each test and each
// data row. initTestCase runs once, so the history file it writes serves the whole class.
class FormStatistiquesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The expected texts have French decimal commas and spacing, so the default locale is set
        // before any window is created rather than taken from the machine.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        m_path = m_dir.filePath(QStringLiteral("attempts.csv"));
        // After the header come six readable attempts and two that are not: the "abandon" line and
        // a last line cut off in its time stamp, without a line end. Tests below pick lines by
        // position, with the header at 0 and today's four at 3 to 6, so a line added here shifts
        // those indexes.
        m_bytes = QByteArray(history::headerLine) + '\n' +
                  line(noon - 3 * day, "reaction", "180.000") + // before the session
                  line(noon - 2 * day, "timeout", "") +
                  line(noon, "reaction", "250.000") + // the session starts here
                  line(noon + 1000, "false_start", "") + line(noon + 2000, "reaction", "300.500") +
                  line(noon + 3000, "reaction", "60.000") + "2026-12-22T12:00:04.000Z,abandon\n" +
                  "2026-12-22T12:00:0";
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_bytes);
    }
    void init()
    {
        m_messages.clear();
        // A real message box would wait for a click and block the run. The handler keeps a pointer
        // to this object, and cleanup takes it away even after a failed test.
        setMessageBoxHandlerForTesting([this](const QString &text) { m_messages.append(text); });
    }
    void cleanup() { setMessageBoxHandlerForTesting(nullptr); }

    void showsTheFiguresAndBothCharts()
    {
        QWidget main;
        // This session's attempts, as the recorder keeps them (its own file is not read).
        Session session(m_dir.filePath(QStringLiteral("session.csv")));
        session.m_when = noon;
        session.react(250.0);
        session.falseStart();
        session.react(300.5);
        session.react(60.0);
        // The factory runs when the window is shown. LazyWindow also tells whether the window
        // still exists, which is how the tests see that closing it destroyed it.
        LazyWindow<FormStatistiques> lazy([&] {
            return new FormStatistiques(
                &main,
                {.path = m_path, .recorder = &session.recorder, .today = [] { return today; }});
        });
        FormStatistiques &window = lazy.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Statistiques : Ubrin Test"));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!main.isEnabled());

        // With attempts in this session, the window opens on them.
        QCOMPARE(window.report().period.period, history::Period::Session);
        // 250 and 300.5 ms are the timed ones. The 60 ms reaction is an anticipation and counts
        // among the false starts, and the median is (250 + 300.5) / 2 = 275.25, shown as 275,3.
        QCOMPARE(valueOf(window, u"all_timed"), QStringLiteral("2"));
        // The press before the beep and the 60 ms reaction.
        QCOMPARE(valueOf(window, u"all_falseStarts"), QStringLiteral("2"));
        QCOMPARE(valueOf(window, u"all_earlyPresses"), QStringLiteral("1"));
        QCOMPARE(valueOf(window, u"all_timeouts"), QStringLiteral("0"));
        QCOMPARE(valueOf(window, u"all_anticipations"), QStringLiteral("1"));
        QCOMPARE(valueOf(window, u"all_best"), QStringLiteral("250,0 ms"));
        QCOMPARE(valueOf(window, u"all_median"), QStringLiteral("275,3 ms"));
        QCOMPARE(valueOf(window, u"all_median_n"), QStringLiteral("(2)"));
        QCOMPARE(valueOf(window, u"rapide12_median"), QStringLiteral("275,3 ms"));
        // No attempt of the session lies in this range, so its column is hidden. isVisibleTo asks
        // whether the label would show with the window, whatever the state of the window itself.
        QVERIFY(
            !window.findChild<QLabel *>(QStringLiteral("reelle300_median"))->isVisibleTo(&window));

        // From here on the figures come from the shared file: 180, 250 and 300.5 ms are timed,
        // with 250 in the middle.
        window.choosePeriod({history::Period::All, 0});
        QCOMPARE(valueOf(window, u"all_timed"), QStringLiteral("3"));
        QCOMPARE(valueOf(window, u"all_timeouts"), QStringLiteral("1"));
        // The time-out is a lapse, among the three timed reactions and itself.
        QCOMPARE(valueOf(window, u"all_lapses"), QStringLiteral("1"));
        // One lapse out of four: the three timed reactions and the time-out. False starts and
        // anticipations stay out of the divisor, which is why n is 4 and not 6.
        QCOMPARE(valueOf(window, u"all_lapseRate"), QStringLiteral("25,0 %"));
        QCOMPARE(valueOf(window, u"all_lapseRate_n"), QStringLiteral("(4)"));
        QCOMPARE(valueOf(window, u"all_best"), QStringLiteral("180,0 ms"));
        QCOMPARE(valueOf(window, u"all_median"), QStringLiteral("250,0 ms"));
        QVERIFY(
            valueOf(window, u"note")
                .contains(QStringLiteral("Lignes illisibles ignorées, dans tout le fichier : 2")));

        auto *histogram = window.findChild<QChartView *>(QStringLiteral("histogramme"));
        QVERIFY(histogram);
        auto *bars = qobject_cast<QBarSeries *>(histogram->chart()->series().value(0));
        QVERIFY(bars);
        QBarSet *set = bars->barSets().value(0);
        // A bar covers 10 ms and its index is the time divided by 10, rounded down: 60 gives 6,
        // and 300.5 gives 30.
        QCOMPARE(set->count(), 101);
        QCOMPARE(set->at(6), 1.0);  // 60 ms
        QCOMPARE(set->at(18), 1.0); // 180 ms
        QCOMPARE(set->at(25), 1.0);
        QCOMPARE(set->at(30), 1.0);
        auto *daily = window.findChild<QChartView *>(QStringLiteral("medianeParJour"));
        QVERIFY(daily);
        QLineSeries *medians = nullptr;
        QBarSet *counts = nullptr;
        // The two series are told apart by type, so the order in which the chart holds them does
        // not matter.
        for (QAbstractSeries *series : daily->chart()->series()) {
            if (auto *line = qobject_cast<QLineSeries *>(series)) {
                medians = line;
            } else if (auto *perDay = qobject_cast<QBarSeries *>(series)) {
                counts = perDay->barSets().value(0);
            }
        }
        QVERIFY(medians && counts);
        // Three days ago, and today (the session's two reactions of 100 ms and more).
        QCOMPARE(medians->count(), 2);
        // The x value is the day's place among 90, with today at 89, so three days ago is 86. The
        // day with nothing but a time-out has no median and gets no point, which leaves two. The
        // line holds the unrounded 275.25, not the label's 275,3.
        QCOMPARE(medians->at(0), QPointF(86, 180));
        QCOMPARE(medians->at(1), QPointF(89, 275.25));
        QCOMPARE(counts->count(), 90);
        // Every reaction of the day, as "Réactions" counts them (the 60 ms one included).
        QCOMPARE(counts->at(89), 3.0);
        QCOMPARE(counts->at(88), 0.0);

        // Escape destroys the window, so the reference and the pointers taken from it above must
        // not be used after this line.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!lazy.isLoaded());
        QVERIFY(main.isEnabled());
    }

    void okClosesIt()
    {
        // Neither a recorder nor a day is given here; the path alone is enough to open the window.
        QWidget main;
        LazyWindow<FormStatistiques> lazy(
            [&] { return new FormStatistiques(&main, {.path = m_path}); });
        lazy.show().findChild<QPushButton *>(QStringLiteral("ok"))->click();
        QVERIFY(!lazy.isLoaded());
        QVERIFY(main.isEnabled());
    }

    // Period and form travel as int because the data table needs types Qt can store, and the test
    // casts them back. The last two columns separate the silent cancel, which writes nothing and
    // shows nothing, from a failed write, which shows one message.
    void exportsACopy_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("periodOnly");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("messages");
        const int all = int(history::Period::All);
        const int asIs = int(history::ExportForm::AsIs);
        const int french = int(history::ExportForm::FrenchSpreadsheet);
        QTest::newRow("where the user chose") << "copie.csv" << all << asIs << false << true << 0;
        QTest::newRow("cancelled") << "" << all << asIs << false << false << 0;
        QTest::newRow("a folder that does not exist")
            << "nulle/part/copie.csv" << all << asIs << false << false << 1;
        QTest::newRow("today only, as it is")
            << "jour.csv" << int(history::Period::Today) << asIs << true << true << 0;
        QTest::newRow("today shown, the whole file asked for")
            << "tout.csv" << int(history::Period::Today) << asIs << false << true << 0;
        QTest::newRow("every attempt for a French spreadsheet")
            << "tableur.csv" << all << french << false << true << 0;
        QTest::newRow("today for a French spreadsheet")
            << "jour-tableur.csv" << int(history::Period::Today) << french << true << true << 0;
    }
    void exportsACopy()
    {
        QFETCH(QString, target);
        QFETCH(int, period);
        QFETCH(int, form);
        QFETCH(bool, periodOnly);
        QFETCH(bool, written);
        QFETCH(int, messages);
        // An empty target stands for a cancelled choice and must stay empty; filePath would turn
        // it into a real path.
        const QString chosen = target.isEmpty() ? QString() : m_dir.filePath(target);
        QString suggested;
        QString periodOffered;
        // The callback takes the place of the file dialog. It notes what the window proposed and
        // answers with the row's choice; it refers to locals of this test, which outlive the
        // click.
        FormStatistiques window(nullptr,
                                {.path = m_path,
                                 .today = [] { return today; },
                                 .exportTarget =
                                     [&](QWidget *, const QString &s, const QString &shown) {
                                         suggested = s;
                                         periodOffered = shown;
                                         return FormStatistiques::ExportRequest{
                                             chosen, history::ExportForm(form), periodOnly};
                                     }});
        // The window is built without LazyWindow here, so the test calls the loading step itself
        // before it chooses a period or reads a figure.
        window.Form_Load();
        window.choosePeriod({history::Period(period), 0});
        window.findChild<QPushButton *>(QStringLiteral("exporter"))->click();
        QVERIFY(suggested.endsWith(QStringLiteral(".csv")));
        // Every attempt shown: no period to offer apart.
        QCOMPARE(periodOffered.isEmpty(), period == int(history::Period::All));
        QCOMPARE(QFile::exists(chosen), written);
        QCOMPARE(m_messages.size(), messages);
        // With nothing written there is no copy to read, and the checks below would fail on
        // opening it.
        if (!written) {
            return;
        }
        QFile copy(chosen);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        const QByteArray bytes = copy.readAll();
        copy.close();
        // Today's lines of the file: the session's four, not the unreadable ones.
        const QList<QByteArray> lines = m_bytes.split('\n');
        // Rebuilt from the original bytes rather than typed again: the header, then the 250 ms
        // reaction, the false start, the 300.5 ms and the 60 ms reactions.
        const QByteArray todays =
            lines[0] + '\n' + lines[3] + '\n' + lines[4] + '\n' + lines[5] + '\n' + lines[6] + '\n';
        const history::History read = history::readHistory(chosen);
        if (history::ExportForm(form) == history::ExportForm::AsIs) {
            // As it is means byte for byte: a full copy keeps the unreadable lines and the missing
            // last line end.
            QCOMPARE(bytes, periodOnly ? todays : m_bytes);
        } else {
            // The three leading bytes mark the text as UTF-8. Fields are split by semicolons
            // because the comma now serves as the decimal sign.
            QVERIFY(bytes.startsWith("\xef\xbb\xbfwhen;outcome;delay_ms;"));
            QVERIFY(bytes.contains(";reaction;250,000;Rapide;12;3,000;test\r\n"));
            QVERIFY(!bytes.contains("250.000"));
            // Equal counts prove that no line feed stands without its carriage return.
            QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
            // It reads back as the file does.
            QCOMPARE(read.attempts.size(), std::size_t(periodOnly ? 4 : 6));
            // The full spreadsheet copy carries the two unreadable lines along, so the reader
            // skips the same number as in the source; the copy of today leaves them out.
            QCOMPARE(read.skippedLines, periodOnly ? 0 : 2);
        }
        QFile::remove(chosen);
    }

    void aDialogAScreenReaderCanRead()
    {
        QWidget main;
        LazyWindow<FormStatistiques> lazy([&] {
            return new FormStatistiques(&main, {.path = m_path, .today = [] { return today; }});
        });
        FormStatistiques &window = lazy.show();
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(&window);
        QVERIFY(dialog);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        for (const char16_t *name : {u"histogramme", u"medianeParJour"}) {
            auto *chart = window.findChild<QChartView *>(QString::fromUtf16(name));
            QVERIFY(!chart->accessibleName().isEmpty());
            // StrongFocus lets a chart be reached by Tab as well as by a click, without which its
            // description could not be heard from the keyboard.
            QCOMPARE(chart->focusPolicy(), Qt::StrongFocus);
        }
        // The figures the charts draw, as text: the 60 ms anticipation, the daily medians.
        QVERIFY(window.findChild<QChartView *>(QStringLiteral("histogramme"))
                    ->accessibleDescription()
                    .contains(QStringLiteral("60 à 70 ms : 1")));
        // The two counts differ on purpose: the median rests on the two reactions of 100 ms or
        // more, while the day's total also takes in the 60 ms one.
        QVERIFY(window.findChild<QChartView *>(QStringLiteral("medianeParJour"))
                    ->accessibleDescription()
                    .contains(QStringLiteral("médiane 275,3 ms (n = 2), 3 réactions")));
        // The methods are said in the window.
        QVERIFY(valueOf(window, u"methodes").contains(QStringLiteral("PERCENTILE.INC")));
        // Without a session, every attempt; the note says the lines left out, below the rows.
        QCOMPARE(window.report().period.period, history::Period::All);
        auto *note = window.findChild<QLabel *>(QStringLiteral("note"));
        auto *p90 = window.findChild<QLabel *>(QStringLiteral("all_p90"));
        QVERIFY(note->geometry().top() >= p90->geometry().bottom());
        // A wrapped label needs more height as it gets narrower; a lower height than this would
        // cut off its last lines.
        QVERIFY(note->height() >= note->heightForWidth(note->width()));
    }

    void setsAsideTheAttemptItNamesAndRestoresIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        // Recorder and window share one path here, unlike in the first test, so that marks made
        // through the window land in the file that is read back below.
        Session session(path);
        session.m_when = noon;
        session.react(250.0);
        session.falseStart();
        session.react(900.0);
        FormStatistiques window(
            nullptr, {.path = path, .recorder = &session.recorder, .today = [] { return today; }});
        window.Form_Load();
        QCOMPARE(valueOf(window, u"all_timed"), QStringLiteral("2"));
        // The 900 ms reaction counts twice: it is timed, and slow enough to be a lapse. Setting it
        // aside therefore lowers both figures.
        QCOMPARE(valueOf(window, u"all_lapses"), QStringLiteral("1"));
        auto *setAside = window.findChild<QPushButton *>(QStringLiteral("ecarter"));
        auto *restore = window.findChild<QPushButton *>(QStringLiteral("retablir"));
        // The button says which attempt goes; nothing to restore yet.
        QCOMPARE(setAside->text(), QStringLiteral("É&carter l'essai de 12:00:03, 900,0 ms"));
        QVERIFY(restore->isHidden());
        setAside->click();
        QCOMPARE(valueOf(window, u"status"), QStringLiteral("Essai de 12:00:03, 900,0 ms écarté"));
        QCOMPARE(valueOf(window, u"all_timed"), QStringLiteral("1"));
        QCOMPARE(valueOf(window, u"all_lapseRate"), QStringLiteral("0,0 %"));
        // The next one is named before a second click could take it.
        QCOMPARE(setAside->text(), QStringLiteral("É&carter l'essai de 12:00:02, faux départ"));
        QVERIFY(!restore->isHidden());
        QCOMPARE(restore->text(), QStringLiteral("&Rétablir l'essai de 12:00:03, 900,0 ms"));
        // Moves from the session to the whole history, to check that the mark holds in that report
        // too.
        window.choosePeriod({history::Period::All, 0});
        QCOMPARE(window.report().all.timed(), 1);
        QCOMPARE(window.report().setAside, 1);

        restore->click();
        QCOMPARE(valueOf(window, u"status"), QStringLiteral("Essai de 12:00:03, 900,0 ms rétabli"));
        QCOMPARE(window.report().all.timed(), 2);
        QCOMPARE(window.report().setAside, 0);
        QVERIFY(restore->isHidden());
        QCOMPARE(setAside->text(), QStringLiteral("É&carter l'essai de 12:00:03, 900,0 ms"));
        // Appended only: the attempts, the mark, the mark taken back.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Header, three attempts, two marks, and the empty piece after the last line end make 7. A
        // mark repeats the delay of the attempt it concerns, so 900.000 is found in both.
        QCOMPARE(lines.size(), 7);
        QVERIFY(lines[4].contains(",set_aside,900.000,"));
        QVERIFY(lines[5].contains(",restored,900.000,"));
        // Set aside again: the last mark counts.
        setAside->click();
        QCOMPARE(history::readHistory(path).setAside, 1);
        QCOMPARE(history::readHistory(path).attempts.size(), std::size_t(2));
        // The earlier click took the 900 ms reaction; these two take the false start and the 250
        // ms one. With nothing left to name, the button is disabled.
        setAside->click();
        setAside->click();
        QVERIFY(!setAside->isEnabled());
        QVERIFY(m_messages.isEmpty());
    }

    void theWindowAndTheTerminalAgree()
    {
        // Today beside the 30 days (which hold it): every figure of both columns, as shown and
        // as `--stats` prints it, from one report.
        FormStatistiques window(nullptr, {.path = m_path, .today = [] { return today; }});
        window.Form_Load();
        window.choosePeriod({history::Period::Today, 0});
        // The order matters: the report is taken after both choices, so that it holds the two
        // columns that are compared.
        window.compareWith({history::Comparison::Kind::Other, {history::Period::Month, 0}});
        const history::StatsReport &report = window.report();
        const history::History read = history::readHistory(m_path);
        const QStringList printed =
            history::reportText(report, read, m_path, history::statisticsLocale()).split(u'\n');
        const QString comparisonHeading = QStringLiteral("Comparaison, tous les modes : ");
        // The search for rows starts at this heading, so a row with the same label in an earlier
        // part of the text is not matched by mistake.
        const auto comparisonStart =
            std::find_if(printed.begin(), printed.end(),
                         [&](const QString &row) { return row.startsWith(comparisonHeading); });
        QVERIFY(comparisonStart != printed.end());
        const auto textOf = [&](const QString &name) -> QString {
            const auto *label = window.findChild<QLabel *>(name);
            return label ? label->text() : QStringLiteral("(none)");
        };
        const auto cell = [&](const char16_t *group, const QString &key) -> QString {
            const QString name = QString::fromUtf16(group) + u'_' + key;
            const QString n = textOf(name + QStringLiteral("_n"));
            // The window writes n as "(4)", the terminal as "(n = 4)".
            return textOf(name) + (n.isEmpty() ? QString() : QStringLiteral(" (n = ") + n.mid(1));
        };
        // The figure lines serve here for their labels and keys; their values are not compared. A
        // label finds the printed row and its key finds the window's cell.
        for (const history::FigureLine &line :
             history::figureLines(report.byRange[0], history::statisticsLocale())) {
            const auto row = std::find_if(comparisonStart, printed.end(), [&](const QString &r) {
                return r.startsWith(QStringLiteral("  ") + line.label + QStringLiteral(" :"));
            });
            QVERIFY2(row != printed.end(), qPrintable(line.label));
            // The 4 skips the two leading spaces and the " :" after the label. What remains is
            // "left | right", today first and the 30 days second.
            const QStringList sides = row->mid(line.label.size() + 4).split(QStringLiteral(" | "));
            QCOMPARE(sides.size(), 2);
            QCOMPARE(sides[0].trimmed(), cell(u"all", line.key));
            QCOMPARE(sides[1].trimmed(), cell(u"compare", line.key));
        }
        // The 30 days' median of 180, 250 and 300.5 ms; the column says whose figures they are.
        QCOMPARE(valueOf(window, u"compare_median"), QStringLiteral("250,0 ms"));
        QCOMPARE(valueOf(window, u"compare_titre"), QStringLiteral("30 derniers jours"));
        const QString difference = valueOf(window, u"difference");
        QVERIFY2(difference.contains(history::differenceWords(report.difference)),
                 qPrintable(difference));
        // Today's attempts belong to the 30 days as well, so the two sides overlap and the
        // sentence has to say so.
        QVERIFY(difference.contains(QStringLiteral("en commun")));
        QVERIFY(std::find(printed.begin(), printed.end(),
                          QStringLiteral("  Différence des médianes : ") +
                              history::differenceWords(report.difference)) != printed.end());
        // Nothing to compare with: the column goes.
        window.compareWith({});
        QVERIFY(
            !window.findChild<QLabel *>(QStringLiteral("compare_median"))->isVisibleTo(&window));
    }

    void refitsWhenThePeriodGrows()
    {
        // A history in every range; the session only in Rapide 12 s, so the window opens narrow.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        QByteArray bytes = QByteArray(history::headerLine) + '\n';
        // The literals are split after the accented letter because a hex escape takes in all the
        // hex digits that follow: written together, the "e" of "elle" would become part of it.
        for (const char *range : {"Rapide,12",
                                  "R\xc3\xa9"
                                  "elle,300",
                                  "R\xc3\xa9"
                                  "elle,3600",
                                  "R\xc3\xa9"
                                  "elle,21600"}) {
            bytes += history::isoWithOffset(QDateTime::fromMSecsSinceEpoch(noon - day, Qt::UTC)) +
                     ",reaction,250.000," + range + ",3.000,test\n";
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QWidget main;
        Session session(dir.filePath(QStringLiteral("session.csv")));
        session.m_when = noon;
        session.react(250.0);
        LazyWindow<FormStatistiques> lazy([&] {
            return new FormStatistiques(
                &main,
                {.path = path, .recorder = &session.recorder, .today = [] { return today; }});
        });
        FormStatistiques &window = lazy.show();
        QCOMPARE(window.report().period.period, history::Period::Session);
        const int narrow = window.width();
        // Going from the session to the whole history brings in the columns of the other three
        // ranges, and the comparison on the next line adds one more. The width was read before, so
        // the growth can be measured.
        window.choosePeriod({history::Period::All, 0});
        window.compareWith({history::Comparison::Kind::Other, {history::Period::Session, 0}});
        // The layout and the resizing may wait in the event queue, so the queue is run before the
        // geometry is read.
        QCoreApplication::processEvents();
        QVERIFY(window.width() > narrow);
        // The last column is whole in the scrolled part's view, and the window on the screen.
        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("defilement"));
        auto *last = window.findChild<QLabel *>(QStringLiteral("reelle21600_median_n"));
        QVERIFY(last->isVisibleTo(&window));
        // The label's place is translated into the viewport's coordinates, so that contains()
        // checks the part on view and not the larger widget that scrolls.
        const QRect inView(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
        QVERIFY2(scroll->viewport()->rect().contains(inView),
                 qPrintable(QStringLiteral("%1 + %2 past %3")
                                .arg(inView.left())
                                .arg(inView.width())
                                .arg(scroll->viewport()->width())));
        QVERIFY(window.screen()->availableGeometry().contains(window.geometry()));
    }

    void everyValueReadableByKeyboard()
    {
        QWidget main;
        LazyWindow<FormStatistiques> lazy([&] {
            return new FormStatistiques(&main, {.path = m_path, .today = [] { return today; }});
        });
        FormStatistiques &window = lazy.show();
        window.activateWindow();
        // The application has a focus widget while one of its windows is active, so the checks
        // below would see none without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("defilement"));
        // A scroll area is a Tab stop by default; here that would be an extra stop with no value
        // to read.
        QCOMPARE(scroll->focusPolicy(), Qt::NoFocus);
        // Every Tab stop has a name a screen reader says.
        for (QWidget *widget : window.findChildren<QWidget *>()) {
            // Tests the Tab bit alone, so that a stronger policy which includes it counts too.
            // Hidden widgets are left out because Tab does not reach them.
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&window)) {
                QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(widget);
                QVERIFY2(spoken && !spoken->text(QAccessible::Name).isEmpty(),
                         qPrintable(QString::fromLatin1(widget->metaObject()->className()) + u' ' +
                                    widget->objectName() + QStringLiteral(" in ") +
                                    widget->parentWidget()->objectName()));
            }
        }
        // The table is one Tab stop, its first cell; the arrows go from cell to cell.
        auto *first = window.findChild<QLabel *>(QStringLiteral("all_attempts"));
        // The first cell takes Tab and the others take clicks alone, so Tab passes the table in
        // one step instead of stopping at each figure.
        QCOMPARE(first->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("all_median"))->focusPolicy(),
                 Qt::ClickFocus);
        first->setFocus();
        QCOMPARE(QApplication::focusWidget(), first);
        const auto focusedName = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                               : QString();
        };
        for (int i = 0; i < 11; ++i) {
            // The receiver is looked up anew at each step because the focus has moved; sending the
            // keys to the first cell would not follow it down the column.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        }
        QCOMPARE(focusedName(), QStringLiteral("all_best"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("all_median"));
        // The comparison's column is hidden: the next cell is the Rapide one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("rapide12_median"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(focusedName(), QStringLiteral("all_median"));
        // What a screen reader says of it: caption, group, value and n.
        QCOMPARE(QApplication::focusWidget()->accessibleName(),
                 QStringLiteral("Médiane, Tous les modes : 250,0 ms, n = 3"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("all_timeouts"))->accessibleName(),
                 QStringLiteral("Temps dépassés (aucun appui), Tous les modes : 1"));
        // The three timed reactions are stamped from 12:00:00 on, so this also checks that noon
        // exactly belongs to the afternoon.
        QCOMPARE(
            window.findChild<QLabel *>(QStringLiteral("quand_apresmidi_median"))->accessibleName(),
            QStringLiteral("Médiane, Après-midi (12 h – 18 h) : 250,0 ms, n = 3"));
        // The period choice says its value, and says it again when it changes.
        auto *period = window.findChild<QComboBox *>(QStringLiteral("periode"));
        QCOMPARE(period->accessibleDescription(), QStringLiteral("Tous les essais"));
        period->setFocus();
        // Up picks the entry before "Tous les essais" without opening the list, as a keyboard user
        // would. The description, the announcement and the report must all follow the new choice.
        QTest::keyClick(period, Qt::Key_Up);
        QCOMPARE(period->accessibleDescription(), QStringLiteral("30 derniers jours"));
        QCOMPARE(window.findChild<Announcer *>()->lastAnnouncement(),
                 QStringLiteral("Période : 30 derniers jours"));
        QCOMPARE(window.report().period.period, history::Period::Month);
    }

    void theDevicesByKeyboard()
    {
        // Older lines, then two devices; the headset's correction changed on its last line.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        const QString headset = QStringLiteral("bluez_output.00_1B_66_AA_BB_CC.1");
        const QString speakers = QStringLiteral("alsa_output.pci-0000_00_1f.3.analog-stereo");
        // Times are minutes after noon on the day before, which puts the lines in a known order of
        // use: older line, speakers, then the headset twice.
        const auto at = [](int minutes) {
            return history::isoWithOffset(
                QDateTime::fromMSecsSinceEpoch(noon - day + minutes * 60'000, Qt::UTC));
        };
        const QByteArray session = ",2026-12-21T12:00:00.000+00:00,";
        // The trailing comma of the session field is cut off here, so this line ends without any
        // device fields and falls under the unknown output.
        QByteArray bytes = QByteArray(history::headerLine) + '\n' + at(0) +
                           ",reaction,300.000,Rapide,12,3.000,test" + session.chopped(1) + '\n';
        bytes += at(1) + ",reaction,250.000,Rapide,12,3.000,test" + session + speakers.toUtf8() +
                 ",21.333,0.000\n";
        bytes += at(2) + ",reaction,400.000,Rapide,12,3.000,test" + session + headset.toUtf8() +
                 ",40.500,0.000\n";
        // The second headset line is a time-out, so it adds a reported delay and a correction but
        // no reaction. The correction goes from 0.000 to 152.125.
        bytes += at(3) + ",timeout,,Rapide,12,3.000,test" + session + headset.toUtf8() +
                 ",41.500,152.125\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        QWidget main;
        // This run's attempts, their devices as the recorder keeps them.
        Session run(dir.filePath(QStringLiteral("session.csv")));
        run.m_when = noon;
        // This attempt has a device of its own, absent from the file. The window opens on the
        // session, so the list of devices must first show this one alone.
        run.recorder.attemptEnded({.outcome = AttemptEnd::Outcome::Reaction,
                                   .delaySeconds = 0.2,
                                   .waitSeconds = 3.0,
                                   .maxWaitSeconds = 12,
                                   .mode = QStringLiteral("Rapide"),
                                   .output = OutputUse{.key = QStringLiteral("casque"),
                                                       .reportedDelayMs = 12.0,
                                                       .correctionMs = 3.0}});
        LazyWindow<FormStatistiques> lazy([&] {
            return new FormStatistiques(
                &main, {.path = path, .recorder = &run.recorder, .today = [] { return today; }});
        });
        FormStatistiques &window = lazy.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The figures by device are a window over this one, of the period shown when opened.
        QVERIFY(!window.outputsWindow());
        window.findChild<QPushButton *>(QStringLiteral("sorties"))->click();
        FormSortiesStatistiques *devices = window.outputsWindow();
        QVERIFY(devices);
        QVERIFY(!window.isEnabled());
        // A cell not found reads as "(none)", so that a comparison says which.
        QLabel missing(QStringLiteral("(none)"));
        missing.setAccessibleName(missing.text());
        const auto label = [&](const QString &name) {
            auto *found = window.outputsWindow() ? window.outputsWindow()->findChild<QLabel *>(name)
                                                 : nullptr;
            return found ? found : &missing;
        };
        QCOMPARE(label(QStringLiteral("sortie_0_nom"))->accessibleName(), QStringLiteral("casque"));
        QCOMPARE(label(QStringLiteral("sortie_0_delai"))->text(), QStringLiteral("12,0 ms (1)"));
        QVERIFY(!label(QStringLiteral("sortie_1_nom"))->isVisibleTo(&window));

        // Escape closes it, as its button does; the window under it is given back.
        QTest::keyClick(devices, Qt::Key_Escape);
        // Events queued by the closing run first, so that the checks see the final state. The
        // devices pointer is not used after this.
        QCoreApplication::processEvents();
        QVERIFY(!window.outputsWindow());
        QVERIFY(window.isEnabled());
        window.choosePeriod({history::Period::All, 0});
        // Calls the button's action directly, after the period has changed, so the new window must
        // take the new period.
        window.outputsClick();
        QVERIFY(window.outputsWindow());
        QVERIFY(QTest::qWaitForWindowActive(window.outputsWindow()));
        QCOMPARE(label(QStringLiteral("periode"))->text(),
                 QStringLiteral("Période : Tous les essais"));
        // The latest used first, the older lines last.
        const QStringList rows{headset, speakers,
                               QStringLiteral("Sortie inconnue (lignes anciennes)")};
        // The headset was used at minute 3, the speakers at minute 1. The names are compared by
        // their beginning because the headset's goes on with the change of correction.
        for (qsizetype row = 0; row < rows.size(); ++row) {
            QVERIFY(label(QStringLiteral("sortie_%1_nom").arg(row))
                        ->accessibleName()
                        .startsWith(rows[row]));
        }
        QVERIFY(!label(QStringLiteral("sortie_3_nom"))->isVisibleTo(&window));
        QCOMPARE(label(QStringLiteral("sortie_0_essais"))->text(), QStringLiteral("2"));
        // The time-out is the lapse; the 400 ms reaction on the same device does not count as one.
        QCOMPARE(label(QStringLiteral("sortie_0_inattentions"))->text(), QStringLiteral("1"));
        QCOMPARE(label(QStringLiteral("sortie_1_mediane"))->text(), QStringLiteral("250,0 ms (1)"));
        QCOMPARE(label(QStringLiteral("sortie_2_correction"))->text(), QStringLiteral("—"));
        // The latest correction in its cell, how it changed beside the device's name.
        QCOMPARE(label(QStringLiteral("sortie_0_correction"))->text(), QStringLiteral("152,1 ms"));
        QCOMPARE(label(QStringLiteral("sortie_0_nom"))->accessibleName(),
                 headset + QStringLiteral(" — correction changée : de 0,0 ms à 152,1 ms"));

        // One Tab stop, its first cell, where the keyboard starts; the arrows go from cell to
        // cell, each said whole.
        QLabel *first = label(QStringLiteral("sortie_0_essais"));
        QCOMPARE(first->focusPolicy(), Qt::StrongFocus);
        // Within its window: the window under it may still be taking its activation back.
        FormSortiesStatistiques *shown = window.outputsWindow();
        // Asks the window for its own focus child, which is known whether or not the window is
        // active, unlike the application's focus widget.
        QCOMPARE(shown->focusWidget(), first);
        const auto focused = [shown] { return shown->focusWidget(); };
        const auto focusedName = [&] { return focused() ? focused()->objectName() : QString(); };
        QTest::keyClick(focused(), Qt::Key_End);
        QCOMPARE(focusedName(), QStringLiteral("sortie_0_correction"));
        QCOMPARE(focused()->accessibleName(),
                 QStringLiteral("Correction, %1 : 152,1 ms (a changé : de 0,0 ms à 152,1 ms)")
                     .arg(headset));
        QTest::keyClick(focused(), Qt::Key_Left);
        // The median of 40.5 and 41.5 is 41.0. The time-out counts in it, since its line has a
        // delay reported by the device.
        QCOMPARE(focused()->accessibleName(),
                 QStringLiteral("Délai annoncé (médiane), %1 : 41,0 ms, n = 2").arg(headset));
        QTest::keyClick(focused(), Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("sortie_1_delai"));
        // From the second row, the first press reaches the third and last device and the second
        // press must stay there.
        QTest::keyClick(focused(), Qt::Key_Down);
        QTest::keyClick(focused(), Qt::Key_Down);
        // Past the last device: no hidden row takes the focus.
        QCOMPARE(focusedName(), QStringLiteral("sortie_2_delai"));
    }

    void noHistoryYet()
    {
        // The file does not exist. An absent history is read as an empty one: counts show 0, and a
        // median, which has no value without reactions, shows a dash.
        FormStatistiques window(nullptr, {.path = m_dir.filePath(QStringLiteral("none.csv"))});
        window.Form_Load();
        QCOMPARE(valueOf(window, u"all_timed"), QStringLiteral("0"));
        QCOMPARE(valueOf(window, u"all_median"), QStringLiteral("—"));
        QCOMPARE(window.report().all.attempts(), 0);
    }

private:
    // Holds the shared history, the first test's session file and the exported copies, and is
    // removed with the test object.
    QTemporaryDir m_dir;
    QString m_path;
    // The exact bytes written to the shared file, kept so that exports can be compared with them
    // without reading the source again.
    QByteArray m_bytes;
    QStringList m_messages;
};

QTEST_MAIN(FormStatistiquesTest)
#include "tst_formstatistiques.moc"
