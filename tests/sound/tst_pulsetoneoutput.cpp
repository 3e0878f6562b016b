// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseToneOutput.h"
#include "SoundBackend.h"
#include "ToneFile.h"
#include "kit/GraphXruns.h"
#include "kit/ToneOutputTesting.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ubrin;
using namespace ubrin::soundtest;
using namespace std::chrono_literals;
using StreamState = PulseToneOutput::StreamState;

namespace {

// No server listens there.
const QByteArray deadServer = QByteArrayLiteral("unix:/nonexistent/ubrin-test/native");

/// The PulseAudio output to the session's server, for the checks all outputs share.
struct PulseSide
{
    using Output = PulseToneOutput;
    static Output forSession() { return Output(qgetenv("PULSE_SERVER")); }
    // Coarse: a missing latency term is 5 ms or more.
    static std::optional<double> onsetToleranceMs()
    {
        return pulseOnsetsTrue() ? std::optional<double>(4.0) : std::nullopt;
    }
    // The server's underflows under a tone: the stream ran dry, by the machine's load.
    static quint64 cyclesMissed(const Output &output) { return output.underflowsUnderTones(); }
    // Through PipeWire's PulseAudio layer, also the cycles its graph left unfinished; a
    // PulseAudio session has no graph to ask.
    static int graphXruns(TimePoint from, TimePoint until)
    {
        if (pulseOnsetsTrue()) {
            return 0;
        }
        static GraphXruns profiler;
        return profiler.between(from, until);
    }
};

} // namespace

class TestPulseToneOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void beepsArriveWholeAndOnTime();
    void beepWhileNotReadyWaitsAndPlaysWhole_data();
    void beepWhileNotReadyWaitsAndPlaysWhole();
    void missingSaysWhatIsMissing();
    void restWhileOpeningHoldsNothing();
    void streamClosesOnceTheToneHasPlayedOut();
    void unknownFileFails();
    void noServerFails();
    void withoutServerTheTestEndsUntimedAndSaysSo();
    void serverGoneMidTest();
    void serverBackBetweenTwoTests();
    void beepOnTheNewDefaultSink();
    void chosenOnPulseAudio();
    void aStreamRunDryDeepensTheQueue();

private:
    /// Skips unless the test runs inside the session script.
    bool needSession();

    // Holds the tone for the whole run and is removed with the test object.
    QTemporaryDir m_dir;
    QString m_tonePath;
};

// Runs once before the tests; if it fails, QtTest runs none of them, so they can rely on
// m_tonePath naming a complete tone.
void TestPulseToneOutput::initTestCase()
{
    m_tonePath = m_dir.filePath(QString::fromUtf16(toneFileName));
    QCOMPARE(Constuction_Sound(3000, 3000, m_tonePath), std::nullopt);
}

// qSkip() called as a function records the skip but does not leave the test as the QSKIP macro
// does. Callers must therefore test the result and do nothing more on false.
bool TestPulseToneOutput::needSession()
{
    // Looked at first, so that a session that failed to start is reported with its own reason and
    // not as a missing one.
    if (qEnvironmentVariableIsSet("SOUND_SESSION_ERROR")) {
        QTest::qSkip(qPrintable(qEnvironmentVariable("SOUND_SESSION_ERROR")), __FILE__, __LINE__);
        return false;
    }
    // The monitor is asked for, not the kind of session, so a PipeWire session passes too.
    if (!qEnvironmentVariableIsSet("SOUND_SESSION_MONITOR")) {
        QTest::qSkip("no test sound server: run through tools/pulse-session.sh run", __FILE__,
                     __LINE__);
        return false;
    }
    return true;
}

void TestPulseToneOutput::beepsArriveWholeAndOnTime()
{
    if (needSession()) {
        soundtest::beepsArriveWholeAndOnTime<PulseSide>(m_tonePath);
    }
}

void TestPulseToneOutput::beepWhileNotReadyWaitsAndPlaysWhole_data()
{
    // The shared rows must supply the bool column afterATone, which the test fetches.
    beepWhileNotReadyRows();
}

void TestPulseToneOutput::beepWhileNotReadyWaitsAndPlaysWhole()
{
    QFETCH(bool, afterATone);
    if (needSession()) {
        soundtest::beepWhileNotReadyWaitsAndPlaysWhole<PulseSide>(m_tonePath, afterATone);
    }
}

void TestPulseToneOutput::missingSaysWhatIsMissing()
{
    if (needSession()) {
        soundtest::missingSaysWhatIsMissing<PulseSide>(m_tonePath);
    }
}

void TestPulseToneOutput::restWhileOpeningHoldsNothing()
{
    if (needSession()) {
        soundtest::restWhileOpeningHoldsNothing<PulseSide>(m_tonePath);
    }
}

void TestPulseToneOutput::streamClosesOnceTheToneHasPlayedOut()
{
    if (needSession()) {
        soundtest::streamClosesOnceTheToneHasPlayedOut<PulseSide>(m_tonePath);
    }
}

void TestPulseToneOutput::unknownFileFails()
{
    if (needSession()) {
        soundtest::unknownFileFails<PulseSide>(m_tonePath,
                                               m_dir.filePath(QStringLiteral("other.wav")));
    }
}

void TestPulseToneOutput::noServerFails()
{
    // The address goes in through the constructor, so the environment stays as it is for the other
    // tests.
    PulseToneOutput output(deadServer);
    QVERIFY(output.loadTone(m_tonePath));
    // Three rounds on one output: a failed attempt must not change how the next one fails.
    for (int test = 0; test < 3; ++test) {
        output.warmUp();
        const ToneStart tone = output.sndPlaySoundA(m_tonePath, SND_ASYNC);
        QVERIFY(!tone.played());
        QCOMPARE(tone.failure(), ToneFailure::NoServer);
        QCOMPARE(output.missing(), std::optional(ToneFailure::NoServer));
        output.rest();
        // Polled, as the stream may reach Closed only after rest() has returned.
        QTRY_COMPARE(output.streamState(), StreamState::Closed);
    }
}

void TestPulseToneOutput::withoutServerTheTestEndsUntimedAndSaysSo()
{
    PulseToneOutput output(deadServer);
    soundtest::withoutServerTheTestEndsUntimedAndSaysSo(output, m_tonePath, m_dir.path());
    // A failed check inside the helper returns from the helper only, so the failure is looked up
    // here before going on.
    if (!QTest::currentTestFailed()) {
        QTRY_COMPARE(output.streamState(), StreamState::Closed);
    }
}

void TestPulseToneOutput::serverGoneMidTest()
{
    OwnSession session(QStringLiteral(UBRIN_SOUND_SESSION_SCRIPT));
    if (!session.error().isEmpty()) {
        QSKIP(qPrintable(session.error()));
    }
    PulseToneOutput output(session.value("PULSE_SERVER").toUtf8());
    QVERIFY(output.loadTone(m_tonePath));
    output.warmUp();
    QTRY_COMPARE(output.streamState(), StreamState::Running);

    session.stop();
    // Waiting for Closed makes sure the output has noticed the loss before the beep is asked for.
    QTRY_COMPARE(output.streamState(), StreamState::Closed);
    const ToneStart tone = output.sndPlaySoundA(m_tonePath, SND_ASYNC);
    QVERIFY(!tone.played());
    QCOMPARE(tone.failure(), ToneFailure::NoServer);
    output.rest();

    // The next test tries the server again and finds nothing, quietly.
    output.warmUp();
    QTRY_COMPARE(output.streamState(), StreamState::Closed);
    output.rest();
}

void TestPulseToneOutput::serverBackBetweenTwoTests()
{
    // The output finds its server as the program does, from the environment.
    ServerEnvironmentGuard ownServer;
    const QString script = QStringLiteral(UBRIN_SOUND_SESSION_SCRIPT);
    std::optional<OwnSession> session(std::in_place, script);
    if (!session->error().isEmpty()) {
        QSKIP(qPrintable(session->error()));
    }
    session->use();
    PulseToneOutput output;
    QVERIFY(output.loadTone(m_tonePath));
    QVERIFY(runBeepCycle(output, m_tonePath, 100ms));

    // The server restarts between two tests.
    session.reset();
    session.emplace(script);
    QVERIFY2(session->error().isEmpty(), qPrintable(session->error()));
    session->use();
    beepOnTheServerBack<PulseSide>(output, *session, m_tonePath);
}

void TestPulseToneOutput::beepOnTheNewDefaultSink()
{
    if (needSession()) {
        soundtest::beepOnTheNewDefaultSink<PulseSide>(m_tonePath);
    }
}

void TestPulseToneOutput::chosenOnPulseAudio()
{
    if (!needSession()) {
        return;
    }
    if (qgetenv("SOUND_SESSION_KIND") == "pipewire") {
        QSKIP("a PipeWire session: PipeWire's own output is chosen there");
    }
    qunsetenv(soundBackendVariable);
    QCOMPARE(makeSystemToneOutput()->name(), QStringLiteral("pulse"));
}

void TestPulseToneOutput::aStreamRunDryDeepensTheQueue()
{
    if (!needSession()) {
        return;
    }
    MonitorRecorder monitor;
    const auto failure = monitor.start(qgetenv("PULSE_SERVER"), qgetenv("SOUND_SESSION_MONITOR"));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    auto output = PulseSide::forSession();
    QVERIFY(output.loadTone(m_tonePath));
    // A machine this test runs on may be busy enough to have deepened it already.
    const auto before = output.lead();
    QVERIFY(before == 10ms || before == 40ms);

    // The feeding thread held off for 50 ms in a warm-up: the server runs dry of the stream.
    output.warmUp();
    QVERIFY(waitForState(output, StreamState::Running));
    output.holdLoopForTesting(50ms);
    QTRY_COMPARE_WITH_TIMEOUT(output.lead(), 40ms, 2000);
    QVERIFY(output.underflowsUnderTones() > 0);
    output.rest();
    QVERIFY(waitForState(output, StreamState::Closed));

    // The streams after it keep the deep queue, and their tones are whole and told as truly.
    std::vector<TimePoint> reported;
    if (!playJudgedBeeps<PulseSide>(output, monitor, 5, beepCycleOnset(output, m_tonePath, 1s),
                                    reported)) {
        return;
    }
    monitor.stop();
    QCOMPARE(output.lead(), 40ms);
    checkHeardWholeAndOnTime(monitor, reported, PulseSide::onsetToleranceMs());
}

#if defined(__SANITIZE_THREAD__)
// QProcess forks this threaded process to run the session script, whose child only execs.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}
#endif

QTEST_MAIN(TestPulseToneOutput)
#include "tst_pulsetoneoutput.moc"
