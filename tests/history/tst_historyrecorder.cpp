// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fakes.h"
#include "Figures.h"
#include "HistoryReader.h"
#include "HistoryRecorder.h"
#include "ReactionController.h"
#include "WaitRangeOptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace ubrin;
using namespace ubrin::fakes;
using namespace ubrin::history;
using namespace std::chrono_literals;

namespace {

/// What the main window showed when the attempt was reported over.
struct Seen
{
    AttemptEnd::Outcome outcome;
    QString timeCaption;
    // Everything shown so far and not only this attempt's: the list is copied at that moment, so
    // messages added later do not change it.
    QStringList messages;
    std::size_t recordDialogs;
};

// Sits behind the recorder as its next observer and copies what the fakes show at the moment an
// end reaches it. It holds references only, so the view and the records must outlive it.
class Spy final : public ReactionObserver
{
public:
    Spy(const FakeView &view, const FakeRecords &records) : m_view(view), m_records(records) {}
    void pressTimed(TimePoint, TimePoint) override { ++presses; }
    void attemptEnded(const AttemptEnd &end) override
    {
        seen.push_back(
            {end.outcome, m_view.timeCaption, m_view.messages, m_records.shownFor.size()});
    }
    int presses = 0;
    std::vector<Seen> seen;

private:
    const FakeView &m_view;
    const FakeRecords &m_records;
};

/// The controller on fakes, its attempts kept by a recorder in a file of a temporary folder.
struct Rig
{
    // The recorder keeps a pointer to spy, and its callback writes to told through this, so a Rig
    // must stay where it was built.
    explicit Rig(const QString &path)
        : recorder({.log = AttemptLog(path),
                    .soundName = [] { return QStringLiteral("essai"); },
                    .unwritable = [this](const QString &m) { told.append(m); },
                    .next = &spy,
                    .now =
                        [] {
                            // A fixed time and a fixed offset of 3600 s: every line written starts
                            // with 2026-03-29T01:59:59.999+01:00, so whole lines can be compared.
                            return QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59, 999),
                                             QTimeZone(3600));
                        }})
    {
        options.setStartValues();
        controller.restart();
    }
    // The drawn value must be queued before the key press that uses it. The waits expected below
    // come out as 1 + r × the longest wait: 0.5 with 12 s gives 7 s. The wait passes within this
    // call, so a press meant to fall during it has to be scheduled beforehand.
    void startWith(double r)
    {
        random.values.push_back(r);
        controller.Form_KeyPress();
    }

    // Members are built in this order and later ones refer to earlier ones: view and tone take the
    // clock, spy takes view and records, and the controller comes last because it is handed all
    // the others but spy and told.
    ManualClock clock;
    FakeView view{clock};
    QueuedRandom random;
    FakeTone tone{clock};
    FakeRecords records;
    WaitRangeOptions options;
    Spy spy{view, records};
    QStringList told;
    HistoryRecorder recorder;
    ReactionController controller{{view, clock, random, tone, records, options, recorder}};
};

} // namespace

// Each test builds its own folder and Rig, so no attempt or message passes from one test to the
// next.
class HistoryRecorderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void thisRunKeepsWhatTheHistoryGivesBack()
    {
        // This run's attempts are the ones the file gives back once read again: a mode word the
        // history does not know leaves the attempt out of both.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        Rig rig(path);
        // The ends go straight to the recorder, without the controller, which allows a mode word
        // such as Lente.
        for (const QString &mode : {u"Rapide"_qs, u"Lente"_qs, u"Réelle"_qs}) {
            rig.recorder.attemptEnded({.outcome = AttemptEnd::Outcome::Reaction,
                                       .delaySeconds = 0.25,
                                       .waitSeconds = 3.0,
                                       .maxWaitSeconds = mode == u"Rapide" ? 12 : 300,
                                       .mode = mode});
        }
        const History read = readHistory(path);
        // Lente's line is in the file, but the reader skips it.
        QCOMPARE(read.skippedLines, 1);
        const std::span<const Attempt> kept = rig.recorder.sessionAttempts();
        // Must come before the loop: a failed comparison leaves the test, so the index stays
        // within both lists.
        QCOMPARE(kept.size(), read.attempts.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            QCOMPARE(kept[i].mode, read.attempts[i].mode);
            QCOMPARE(rangeOf(kept[i]), rangeOf(read.attempts[i]));
        }
        QCOMPARE(rangeOf(kept.back()), std::optional(Range::Reelle300));
    }

    void everyEndKeptInOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        Rig rig(path);
        // The 0.2504 s reaction below beats this, hence the one record dialog already counted when
        // its end is reported.
        rig.records.rank5 = 0.3;
        // Written with every attempt whose beep played, never with a false start before it.
        rig.tone.output = OutputUse{.key = QStringLiteral("casque"),
                                    .description = QStringLiteral("Casque"),
                                    .reportedDelayMs = 40.5,
                                    .correctionMs = 152.125};

        rig.startWith(0.5); // 7 s
        rig.clock.advance(250'400us);
        rig.controller.Form_KeyPress();
        rig.records.dialogVisible = false;
        rig.controller.TimerAntirebon_Timer();

        // Scheduled before the start: the press falls 2 s into a 4 s wait, which makes it a false
        // start.
        rig.view.at(rig.clock.now() + 2s, [&] { rig.controller.Form_KeyPress(); });
        rig.startWith(0.25); // 4 s, broken off after 2 s
        rig.controller.TimerAntirebon_Timer();

        rig.options.option5mn_Click();
        rig.startWith(0.0 + 1.0 / 300); // 2 s
        // The clock is not moved here: calling the handler repeatedly is what brings the time-out.
        for (int i = 0; i < 49; ++i) {
            rig.controller.TimerTempMax_Timer();
        }

        const std::vector<Seen> &seen = rig.spy.seen;
        QCOMPARE(seen.size(), std::size_t(3));
        QCOMPARE(seen[0].outcome, AttemptEnd::Outcome::Reaction);
        QCOMPARE(seen[0].timeCaption, QStringLiteral("0.250"));
        QCOMPARE(seen[0].recordDialogs, std::size_t(1));
        // Neither the false start's press nor the time-out counts as a timed press.
        QCOMPARE(rig.spy.presses, 1);
        // A false start and a time-out are kept before their message waits for the user.
        QCOMPARE(seen[1].outcome, AttemptEnd::Outcome::FalseStart);
        QVERIFY(seen[1].messages.isEmpty());
        QCOMPARE(seen[2].outcome, AttemptEnd::Outcome::Timeout);
        // The one message is the false start's, shown after its own end was reported; the
        // time-out's is not there yet.
        QCOMPARE(seen[2].messages, QStringList{QStringLiteral("     Tricheur !")});

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The header, three attempts and the empty piece after the last newline.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QByteArray(headerLine));
        // Every column of the header, the session left empty when there is none.
        QCOMPARE(lines[1], QByteArray("2026-03-29T01:59:59.999+01:00,reaction,250.400,Rapide,12,"
                                      "7.000,essai,,casque,40.500,152.125"));
        // No delay, and after the sound four empty fields: the session and the three of the
        // output. The other two lines carry the output's key, casque, not its description.
        QCOMPARE(lines[2], QByteArray("2026-03-29T01:59:59.999+01:00,false_start,,Rapide,12,"
                                      "4.000,essai,,,,"));
        // The literal is cut after \xa9 because a hex escape would take the following e as another
        // digit.
        QCOMPARE(lines[3], QByteArray("2026-03-29T01:59:59.999+01:00,timeout,,R\xc3\xa9"
                                      "elle,300,2.000,essai,,casque,40.500,152.125"));
        QCOMPARE(lines[4], QByteArray());
        QVERIFY(rig.told.isEmpty());
    }

    void anUnwritableHistoryIsToldOnceAndStopsNothing()
    {
        QTemporaryDir dir;
        // A folder where the file should be: every append fails.
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        QVERIFY(QDir().mkpath(path));
        Rig rig(path);
        for (int i = 0; i < 3; ++i) {
            // A press 2 s into a 7 s wait, so all three attempts are false starts, each with its
            // message.
            rig.view.at(rig.clock.now() + 2s, [&] { rig.controller.Form_KeyPress(); });
            rig.startWith(0.5);
            rig.controller.TimerAntirebon_Timer();
        }
        QCOMPARE(rig.view.messages.size(), 3);
        // The recorder passes each end on even when it could not write it.
        QCOMPARE(rig.spy.seen.size(), std::size_t(3));
        QVERIFY(rig.recorder.hasFailed());
        QCOMPARE(rig.told.size(), 1);
        QVERIFY(rig.told[0].contains(path));
        QVERIFY(rig.told[0].startsWith(QStringLiteral("L'historique des essais ne peut pas")));
        // After the last failure the controller is back at rest and a new attempt can be started.
        QCOMPARE(rig.controller.etat_chrono(), 0);
        QVERIFY(rig.view.startEnabled);
    }
};

QTEST_GUILESS_MAIN(HistoryRecorderTest)
#include "tst_historyrecorder.moc"
