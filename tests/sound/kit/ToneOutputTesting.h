// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests of each sound output share: a server of their own to stop and start, a main
// window without a screen, a wait that always ends in a beep, and the checks every output must
// pass against the session's monitor.

#include "BeepCycle.h"
#include "MainView.h"
#include "MonitorRecorder.h"
#include "OnsetComparison.h"
#include "RandomSource.h"
#include "ReactionController.h"
#include "SilentParts.h"
#include "WaitRangeOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace ubrin::soundtest {

using listening::compareOnsets;
using listening::MonitorRecorder;
using listening::OnsetComparison;

inline constexpr double toneMs = 3000.0 * 1000.0 / 22050.0;
inline constexpr auto toneLength = std::chrono::microseconds(qint64(toneMs * 1000.0));

/// A private sound server for one test, started and stopped with a session script.
class OwnSession
{
public:
    explicit OwnSession(const QString &script) : m_script(script)
    {
        QProcess run;
        // Owned by this process: a crashed test leaves no daemon behind.
        run.start(m_script, {QStringLiteral("start"), QStringLiteral("--owner"),
                             QString::number(QCoreApplication::applicationPid())});
        if (!run.waitForFinished(20000) || run.exitCode() != 0) {
            m_error = QString::fromUtf8(run.readAllStandardError()).trimmed();
            return;
        }
        m_assignments = QString::fromUtf8(run.readAllStandardOutput());
        m_dir = value("SOUND_SESSION_DIR");
    }
    ~OwnSession() { stop(); }
    Q_DISABLE_COPY_MOVE(OwnSession)

    QString error() const { return m_dir.isEmpty() ? m_error : QString(); }
    /// One of the session's assignments: PULSE_SERVER, PIPEWIRE_RUNTIME_DIR...
    QString value(const char *name) const
    {
        const QRegularExpression line(QStringLiteral("^export ") + QLatin1String(name) +
                                          QStringLiteral("='([^']*)'$"),
                                      QRegularExpression::MultilineOption);
        return line.match(m_assignments).captured(1);
    }
    /// Points this process's clients at the session: PulseAudio's, and PipeWire's own when the
    /// session is PipeWire's.
    void use() const
    {
        for (const char *name : {"PULSE_SERVER", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE"}) {
            if (const QString assigned = value(name); !assigned.isEmpty()) {
                qputenv(name, assigned.toUtf8());
            }
        }
    }
    void stop()
    {
        if (!m_dir.isEmpty()) {
            QProcess::execute(m_script, {QStringLiteral("stop"), m_dir});
            m_dir.clear();
        }
    }

private:
    QString m_script;
    QString m_assignments;
    QString m_dir;
    QString m_error = QStringLiteral("no output");
};

/// Puts back, at the end of a scope, the variables through which clients find their server.
class ServerEnvironmentGuard
{
public:
    ServerEnvironmentGuard()
    {
        for (const char *name : names) {
            m_saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                              : std::nullopt);
        }
    }
    ~ServerEnvironmentGuard()
    {
        for (std::size_t i = 0; i < std::size(names); ++i) {
            if (m_saved[i]) {
                qputenv(names[i], *m_saved[i]);
            } else {
                qunsetenv(names[i]);
            }
        }
    }
    Q_DISABLE_COPY_MOVE(ServerEnvironmentGuard)

private:
    static constexpr const char *names[] = {"PULSE_SERVER", "PIPEWIRE_RUNTIME_DIR",
                                            "PIPEWIRE_REMOTE"};
    std::vector<std::optional<QByteArray>> m_saved;
};

/// The main window as far as a test without a screen needs it.
class QuietView final : public MainView
{
public:
    void setStartCaption(const QString &) override {}
    void setStartEnabled(bool enabled) override { startEnabled = enabled; }
    bool isStartEnabled() const override { return startEnabled; }
    void setTimeCaption(const QString &caption) override { timeCaption = caption; }
    void setTimeFontSize(int) override {}
    void setTopMenusEnabled(bool) override {}
    bool isRecordsMenuEnabled() const override { return true; }
    bool isReduceItemEnabled() const override { return false; }
    bool isReduceItemChecked() const override { return true; }
    void minimizeWindow() override {}
    void restoreWindow() override {}
    void setHourglass(bool) override {}
    void showMessage(const QString &text) override { messages << text; }
    void startTimeoutTimer() override {}
    void stopTimeoutTimer() override {}
    void startDebounceTimer() override {}
    void stopDebounceTimer() override {}
    // No events ever come: the wait only has its deadline to wait for.
    void letEventsRun(std::optional<TimePoint> wakeAt) override
    {
        if (wakeAt) {
            std::this_thread::sleep_until(*wakeAt);
        }
    }
    void aff_aide() override {}

    bool startEnabled = true;
    QString timeCaption;
    QStringList messages;
};

class ShortestWait final : public RandomSource
{
public:
    // A wait just over the 1-second floor, so that the tone is given.
    double next() override { return 0.001; }
};

/// Whether the PulseAudio output's onsets can be checked in this session: through PipeWire's
/// PulseAudio layer they run several milliseconds early, which is why the program plays through
/// PipeWire's own output there.
inline bool pulseOnsetsTrue()
{
    return qgetenv("SOUND_SESSION_KIND") != "pipewire";
}

/// Every reported onset was heard, within toleranceMs of it when there is one, and every tone
/// whole.
inline void checkHeardWholeAndOnTime(const MonitorRecorder &monitor,
                                     const std::vector<TimePoint> &reported,
                                     std::optional<double> toleranceMs)
{
    const OnsetComparison heard = compareOnsets(monitor, reported, toneMs);
    {
        QByteArray errors;
        for (const double e : heard.errorsMs) {
            errors += QByteArray::number(e, 'f', 3) + ' ';
        }
        qInfo("onset errors (reported - heard, ms): %s", errors.constData());
        QByteArray spreads;
        for (const double s : heard.datingSpreadsMs) {
            spreads += QByteArray::number(s, 'f', 3) + ' ';
        }
        qInfo("the recording's reports around each onset, apart by (ms): %s", spreads.constData());
    }
    QCOMPARE(heard.unheard, 0);
    for (std::size_t i = 0; i < heard.errorsMs.size(); ++i) {
        const QByteArray what = "beep " + QByteArray::number(int(i)) + ": onset off by " +
                                QByteArray::number(heard.errorsMs[i], 'f', 3) + " ms, heard " +
                                QByteArray::number(heard.lengthsMs[i], 'f', 3) +
                                " ms (the recording's reports there " +
                                QByteArray::number(heard.datingSpreadsMs[i], 'f', 3) + " ms apart)";
        QVERIFY2(!toleranceMs || std::abs(heard.errorsMs[i]) <= *toleranceMs, what.constData());
        QVERIFY2(heard.overRecordingHole[i] || std::abs(heard.lengthsMs[i] - toneMs) <= 1.5,
                 what.constData());
    }
    // A tone over a stretch the recording lost is not known to be cut: the recording is.
    if (heard.wholeUnknown > 0) {
        qInfo("%d tone(s) over a stretch the recording lost: wholeness not known",
              heard.wholeUnknown);
    }
    if (heard.whole + heard.wholeUnknown != int(reported.size())) {
        QByteArray lengths;
        for (const double length : heard.lengthsMs) {
            lengths += QByteArray::number(length, 'f', 3) + ' ';
        }
        qInfo("heard lengths (ms; a tone with a gap inside is not whole): %s", lengths.constData());
    }
    QCOMPARE(heard.whole + heard.wholeUnknown, int(reported.size()));
}

/// Runs pactl on the session's server; its output, or nothing when it failed.
inline std::optional<QString> pactl(const QStringList &arguments)
{
    QProcess run;
    run.start(QStringLiteral("pactl"), arguments);
    if (!run.waitForFinished(10000) || run.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

// The checks every output must pass, as function templates over a Side that tells what differs
// from one output to the other:
//     using Output = ...;          the output under test;
//     static Output forSession();  one that plays on the session's server;
//     static std::optional<double> onsetToleranceMs();
//                                  how far from the onset heard the one reported may be, in
//                                  milliseconds; nothing when it cannot be checked in this
//                                  session.
//     static quint64 cyclesMissed(const Output &);
//                                  the times the server reported running without the output's
//                                  data under its tones so far (PipeWire's missed cycles,
//                                  PulseAudio's underflows).
// Each expects a session and the tone file at tonePath.

/// The cycles the graph itself left unfinished under the tones heard from onsets, when Side can
/// tell (static int graphXruns(TimePoint from, TimePoint until)); 0 otherwise.
template <typename Side> int graphXrunsUnder(const std::vector<TimePoint> &onsets)
{
    if constexpr (requires { Side::graphXruns(TimePoint{}, TimePoint{}); }) {
        // A margin of a few cycles either side: the xrun is counted in the cycle after the one
        // left unfinished.
        constexpr auto margin = std::chrono::milliseconds(50);
        int count = 0;
        for (const TimePoint onset : onsets) {
            count += Side::graphXruns(onset - margin, onset + toneLength + margin);
        }
        return count;
    } else {
        return 0;
    }
}

/// The stretches the recording itself lost (its listener woke too late for a cycle: see
/// MonitorRecorder::recordingHoles) around the tones heard from onsets, once it has recorded past
/// the last one (waiting at most 2 s for that). Over such a stretch neither the tone's onset nor
/// its wholeness can be judged.
inline int recordingLostUnder(const MonitorRecorder &monitor, const std::vector<TimePoint> &onsets)
{
    if (onsets.empty()) {
        return 0;
    }
    // Past the onset's frame or two below the threshold, and the tone's last frame.
    constexpr auto margin = std::chrono::milliseconds(5);
    const TimePoint last = *std::max_element(onsets.begin(), onsets.end()) + toneLength + margin;
    const TimePoint deadline = SteadyClock::now() + std::chrono::seconds(2);
    while (monitor.timeOfSample(monitor.frameCount()) < last && SteadyClock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int lost = 0;
    for (const MonitorRecorder::Stretch &hole : monitor.recordingHoles()) {
        const TimePoint from = monitor.timeOfSample(hole.first);
        const TimePoint until = monitor.timeOfSample(hole.first + hole.count);
        lost += std::any_of(onsets.begin(), onsets.end(), [&](TimePoint onset) {
            return from <= onset + toneLength + margin && until >= onset - margin;
        });
    }
    return lost;
}

/// Plays count rounds with round() (the onsets reported, or nothing when a beep failed) into
/// reported. A round under whose beeps the server itself ran without the stream's data (a missed
/// cycle or an underflow: a loaded machine, a user without real-time priority), or the graph left
/// a cycle unfinished, is played again and said: its hole or its lateness is the machine's, not the
/// output's. So is a round whose tones the recording itself lost a stretch of. When as many
/// rounds again met such cycles, the machine is too loaded to judge the output: the test is
/// skipped, with that reason. False when the test failed or was skipped.
template <typename Side, typename Round>
bool playJudgedRounds(const typename Side::Output &output, const MonitorRecorder &monitor,
                      int count, Round round, std::vector<TimePoint> &reported)
{
    int played = 0;
    int replays = 0;
    if constexpr (requires { Side::graphXruns(TimePoint{}, TimePoint{}); }) {
        // Starts the graph's profiler before the first beep: it hears only the cycles after it.
        const TimePoint now = SteadyClock::now();
        Side::graphXruns(now, now);
    }
    while (played < count) {
        const quint64 missedBefore = Side::cyclesMissed(output);
        const std::optional<std::vector<TimePoint>> onsets = round();
        if (!onsets) {
            QTest::qFail("the beep did not play (the stream did not open or close, or see above)",
                         __FILE__, __LINE__);
            return false;
        }
        const quint64 missed = Side::cyclesMissed(output) - missedBefore;
        const int unfinished = graphXrunsUnder<Side>(*onsets);
        const int lost = recordingLostUnder(monitor, *onsets);
        if (missed == 0 && unfinished == 0 && lost == 0) {
            reported.insert(reported.end(), onsets->begin(), onsets->end());
            ++played;
            continue;
        }
        if (++replays > count) {
            QTest::qSkip(qPrintable(QStringLiteral("%1 beeps met a cycle the server, the graph or "
                                                   "the recording missed: too loaded a machine "
                                                   "to judge")
                                        .arg(replays)),
                         __FILE__, __LINE__);
            return false;
        }
        if (missed != 0) {
            qInfo("beep %d played again: the server ran %llu time(s) without the stream's data "
                  "under it (a missed cycle or an underflow, the machine's load)",
                  int(reported.size()), static_cast<unsigned long long>(missed));
        } else if (unfinished != 0) {
            qInfo("beep %d played again: the graph left %d cycle(s) unfinished under it (its "
                  "profiler's report: a node late or an xrun, the machine's load)",
                  int(reported.size()), unfinished);
        } else {
            qInfo("beep %d played again: the recording lost %d stretch(es) of it (its listener "
                  "woke too late for a cycle, the machine's load)",
                  int(reported.size()), lost);
        }
    }
    return true;
}

/// playJudgedRounds of one beep each: beep() gives its onset, or nothing when it failed.
template <typename Side, typename Beep>
bool playJudgedBeeps(const typename Side::Output &output, const MonitorRecorder &monitor, int count,
                     Beep beep, std::vector<TimePoint> &reported)
{
    return playJudgedRounds<Side>(
        output, monitor, count,
        [&]() -> std::optional<std::vector<TimePoint>> {
            const std::optional<TimePoint> onset = beep();
            return onset ? std::optional(std::vector<TimePoint>{*onset}) : std::nullopt;
        },
        reported);
}

/// A beep of playJudgedBeeps: a whole test (runBeepCycle, warmed up warm before the beep), its
/// reported onset, or nothing when it failed.
template <typename Output>
auto beepCycleOnset(Output &output, const QString &tonePath, SteadyClock::duration warm)
{
    return [&output, &tonePath, warm]() -> std::optional<TimePoint> {
        const auto timing = runBeepCycle(output, tonePath, warm);
        return timing ? std::optional(timing->reported) : std::nullopt;
    };
}

/// Every beep of a run of tests is heard whole, at the onset reported.
template <typename Side> void beepsArriveWholeAndOnTime(const QString &tonePath)
{
    using namespace std::chrono_literals;
    MonitorRecorder monitor;
    const auto failure = monitor.start(qgetenv("PULSE_SERVER"), qgetenv("SOUND_SESSION_MONITOR"));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));

    auto output = Side::forSession();
    QVERIFY(output.loadTone(tonePath));
    std::vector<TimePoint> reported;
    if (!playJudgedBeeps<Side>(output, monitor, 20, beepCycleOnset(output, tonePath, 1s),
                               reported)) {
        return;
    }
    monitor.stop();
    checkHeardWholeAndOnTime(monitor, reported, Side::onsetToleranceMs());
}

/// The cases of beepWhileNotReadyWaitsAndPlaysWhole, as a test's data.
inline void beepWhileNotReadyRows()
{
    QTest::addColumn<bool>("afterATone");
    // A test started at 23:59:57 or later wakes the output and beeps in the same pass.
    QTest::newRow("woken in the same pass") << false;
    // A test started right after a time-out beeps while the last tone may still be playing out.
    QTest::newRow("last tone still playing out") << true;
}

/// Beeps that find the output not ready: woken in the same pass as the beep (a test started at
/// 23:59:57 or later), or right after a tone that may still be playing out (a test started just
/// after a time-out). Each still plays whole, at the onset reported.
template <typename Side>
void beepWhileNotReadyWaitsAndPlaysWhole(const QString &tonePath, bool afterATone)
{
    using State = typename Side::Output::StreamState;
    using namespace std::chrono_literals;
    MonitorRecorder monitor;
    const auto failure = monitor.start(qgetenv("PULSE_SERVER"), qgetenv("SOUND_SESSION_MONITOR"));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));

    auto output = Side::forSession();
    QVERIFY(output.loadTone(tonePath));
    std::vector<TimePoint> reported;
    const auto fails = [](const char *what) {
        qWarning("%s", what);
        return std::nullopt;
    };
    const auto round = [&]() -> std::optional<std::vector<TimePoint>> {
        std::vector<TimePoint> onsets;
        if (afterATone) {
            output.warmUp();
            if (!waitForState(output, State::Running)) {
                return fails("the stream did not come up");
            }
            const ToneStart first = output.sndPlaySoundA(tonePath, SND_ASYNC);
            if (!first.played()) {
                return fails("the first tone did not play");
            }
            onsets.push_back(first.onset());
            // Heard out, with a gap the monitor can tell, while the stream still plays out. On a
            // busy machine the graph may have run cycles without the stream (told with the
            // round): its last buffers are still being filled then.
            std::this_thread::sleep_until(first.onset() + toneLength + 60ms);
            if (!waitForState(output, State::Closing)) {
                return fails("the stream is not closing after the first tone");
            }
        }
        output.warmUp();
        const ToneStart tone = output.sndPlaySoundA(tonePath, SND_ASYNC);
        if (!tone.played()) {
            return fails("the tone did not play");
        }
        onsets.push_back(tone.onset());
        output.rest();
        if (!waitForState(output, State::Closed)) {
            return fails("the stream did not close");
        }
        return onsets;
    };
    if (!playJudgedRounds<Side>(output, monitor, 5, round, reported)) {
        return;
    }
    std::this_thread::sleep_for(200ms);
    monitor.stop();
    checkHeardWholeAndOnTime(monitor, reported, Side::onsetToleranceMs());
}

/// What the start of a test learns from the output: no tone loaded, then nothing missing once it
/// is, on the session's server.
template <typename Side> void missingSaysWhatIsMissing(const QString &tonePath)
{
    auto output = Side::forSession();
    QCOMPARE(output.missing(), std::optional(ToneFailure::NoTone));
    QVERIFY(output.loadTone(tonePath));
    QCOMPARE(output.missing(), std::nullopt);
    // Asking holds no device: nothing plays until the warm-up.
    QCOMPARE(output.streamState(), Side::Output::StreamState::Closed);
    QVERIFY(runBeepCycle(output, tonePath, std::chrono::milliseconds(100)));
}

/// A test cancelled while the stream still opens leaves nothing open, and the next one beeps.
template <typename Side> void restWhileOpeningHoldsNothing(const QString &tonePath)
{
    using State = typename Side::Output::StreamState;
    using namespace std::chrono_literals;
    auto output = Side::forSession();
    QVERIFY(output.loadTone(tonePath));
    output.warmUp();
    output.rest();
    QTRY_COMPARE(output.streamState(), State::Closed);
    // And it still works afterwards.
    QVERIFY(runBeepCycle(output, tonePath, 100ms));
}

template <typename Side> void streamClosesOnceTheToneHasPlayedOut(const QString &tonePath)
{
    using State = typename Side::Output::StreamState;
    auto output = Side::forSession();
    QVERIFY(output.loadTone(tonePath));
    output.warmUp();
    QTRY_COMPARE(output.streamState(), State::Running);
    const TimePoint before = SteadyClock::now();
    const ToneStart tone = output.sndPlaySoundA(tonePath, SND_ASYNC);
    QVERIFY(tone.played() && tone.onset() > before);
    // No rest needed: nothing runs on silence while the test waits for the press.
    QCOMPARE(output.streamState(), State::Closing);
    QTRY_COMPARE(output.streamState(), State::Closed);
    output.rest();
    QCOMPARE(output.streamState(), State::Closed);
}

/// A file other than the loaded tone is not played, and says why.
template <typename Side> void unknownFileFails(const QString &tonePath, const QString &otherPath)
{
    using State = typename Side::Output::StreamState;
    auto output = Side::forSession();
    QVERIFY(output.loadTone(tonePath));
    output.warmUp();
    QTRY_COMPARE(output.streamState(), State::Running);
    const ToneStart tone = output.sndPlaySoundA(otherPath, SND_ASYNC);
    QVERIFY(!tone.played());
    QCOMPARE(tone.failure(), ToneFailure::NoTone);
    output.rest();
    QTRY_COMPARE(output.streamState(), State::Closed);
}

/// A test started on an output that finds no server: it ends at once, untimed, with a message.
/// The controller plays the tone file by its name, so toneDir becomes the current directory.
template <typename Output>
void withoutServerTheTestEndsUntimedAndSaysSo(Output &output, const QString &tonePath,
                                              const QString &toneDir)
{
    const QString ownDir = QDir::currentPath();
    auto backHome = qScopeGuard([&] { QDir::setCurrent(ownDir); });
    QVERIFY(QDir::setCurrent(toneDir));
    QVERIFY(output.loadTone(tonePath));
    QuietView view;
    SystemClock clock;
    ShortestWait random;
    NoRecords records;
    WaitRangeOptions options;
    options.setStartValues();
    ReactionController controller({view, clock, random, output, records, options});
    controller.restart();

    controller.OnOff();
    QCOMPARE(controller.bip_donne(), 0);
    QCOMPARE(controller.etat_chrono(), 0);
    QCOMPARE(view.messages.size(), 1);
    QVERIFY2(view.messages.at(0).contains(QStringLiteral("aucun serveur de son")),
             qPrintable(view.messages.at(0)));
    QCOMPARE(controller.delai(), 0.0);
}

/// After its server restarted, the output's next beep is heard on the new server, whole and at
/// the onset reported.
template <typename Side>
void beepOnTheServerBack(typename Side::Output &output, const OwnSession &session,
                         const QString &tonePath)
{
    using namespace std::chrono_literals;
    MonitorRecorder monitor;
    const auto failure = monitor.start(session.value("PULSE_SERVER").toUtf8(),
                                       session.value("SOUND_SESSION_MONITOR").toUtf8());
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    std::vector<TimePoint> reported;
    if (!playJudgedBeeps<Side>(output, monitor, 1, beepCycleOnset(output, tonePath, 100ms),
                               reported)) {
        return;
    }
    std::this_thread::sleep_for(200ms);
    monitor.stop();
    checkHeardWholeAndOnTime(monitor, reported, Side::onsetToleranceMs());
}

/// The user picks another output between two tests: a second sink becomes the server's
/// default, and the next beep is heard there, whole and at the onset reported.
template <typename Side> void beepOnTheNewDefaultSink(const QString &tonePath)
{
    auto output = Side::forSession();
    QVERIFY(output.loadTone(tonePath));
    QVERIFY(runBeepCycle(output, tonePath, std::chrono::milliseconds(100)));
    const std::optional<QString> module =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
               QStringLiteral("sink_name=ubrin_other"), QStringLiteral("rate=48000"),
               QStringLiteral("channels=2")});
    QVERIFY2(module, "cannot add a second sink");
    const QString ownSink = qEnvironmentVariable("SOUND_SESSION_SINK");
    auto putBack = qScopeGuard([&] {
        pactl({QStringLiteral("set-default-sink"), ownSink});
        pactl({QStringLiteral("unload-module"), *module});
    });
    QVERIFY(pactl({QStringLiteral("set-default-sink"), QStringLiteral("ubrin_other")}));

    MonitorRecorder monitor;
    const auto failure =
        monitor.start(qgetenv("PULSE_SERVER"), QByteArrayLiteral("ubrin_other.monitor"));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    std::vector<TimePoint> reported;
    if (!playJudgedBeeps<Side>(output, monitor, 1,
                               beepCycleOnset(output, tonePath, std::chrono::milliseconds(100)),
                               reported)) {
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    monitor.stop();
    checkHeardWholeAndOnTime(monitor, reported, Side::onsetToleranceMs());
}

} // namespace ubrin::soundtest
