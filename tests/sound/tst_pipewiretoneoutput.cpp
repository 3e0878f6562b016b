// SPDX-License-Identifier: GPL-3.0-or-later
#include "PipeWireToneOutput.h"
#include "SoundBackend.h"
#include "ToneFile.h"
#include "kit/GraphXruns.h"
#include "kit/ToneOutputTesting.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace ubrin;
using namespace ubrin::soundtest;
using namespace std::chrono_literals;
using StreamState = PipeWireToneOutput::StreamState;

namespace {

/// Points the process at a socket where no server listens, for a scope. PIPEWIRE_REMOTE takes
/// precedence over any remote named in code, so it is the variable that is changed.
class NoServerAround
{
public:
    NoServerAround() : m_own(qgetenv("PIPEWIRE_REMOTE"))
    {
        qputenv("PIPEWIRE_REMOTE", "/nonexistent/ubrin-test/pipewire-0");
    }
    ~NoServerAround() { qputenv("PIPEWIRE_REMOTE", m_own); }
    Q_DISABLE_COPY_MOVE(NoServerAround)

private:
    QByteArray m_own;
};

/// Forces the session's graph to a quantum and a rate for a scope, as a desktop's clients or its
/// settings may run it (1024 frames at 48 kHz when no client asks for less).
class ForcedGraph
{
public:
    ForcedGraph(int quantum, int rate)
    {
        m_set = set("clock.force-rate", rate) && set("clock.force-quantum", quantum);
        // The graph switches at its next cycles.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~ForcedGraph()
    {
        set("clock.force-quantum", 0);
        set("clock.force-rate", 0);
    }
    Q_DISABLE_COPY_MOVE(ForcedGraph)
    bool isSet() const { return m_set; }

private:
    static bool set(const char *key, int value)
    {
        return QProcess::execute(QStringLiteral("pw-metadata"),
                                 {QStringLiteral("-n"), QStringLiteral("settings"),
                                  QStringLiteral("0"), QString::fromLatin1(key),
                                  QString::number(value)}) == 0;
    }
    bool m_set = false;
};

/// PipeWire's own output to the session, for the checks all outputs share.
struct PipeWireSide
{
    using Output = PipeWireToneOutput;
    static Output forSession() { return Output(); }
    // The graph's clock dates every sample: a reported onset is off by a fraction of a
    // millisecond, and a term of the prediction left out (the samples the stream still holds,
    // 1.45 ms at 32 frames) is more than that.
    static std::optional<double> onsetToleranceMs() { return 0.75; }
    static quint64 cyclesMissed(const Output &output) { return output.cyclesMissedUnderTones(); }
    static int graphXruns(TimePoint from, TimePoint until)
    {
        static GraphXruns profiler;
        return profiler.between(from, until);
    }
};

} // namespace

class TestPipeWireToneOutput : public QObject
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
    void serverGoneAndBackBetweenTwoTests();
    void beepOnTheNewDefaultSink();
    void onsetTrueOnEveryGraph_data();
    void onsetTrueOnEveryGraph();
    void chosenOnPipeWire_data();
    void chosenOnPipeWire();

private:
    /// Skips unless the test runs inside a PipeWire session.
    bool needSession();

    QTemporaryDir m_dir;
    QString m_tonePath;
};

void TestPipeWireToneOutput::initTestCase()
{
    m_tonePath = m_dir.filePath(QString::fromUtf16(toneFileName));
    QCOMPARE(Constuction_Sound(3000, 3000, m_tonePath), std::nullopt);
}

bool TestPipeWireToneOutput::needSession()
{
    if (qEnvironmentVariableIsSet("SOUND_SESSION_ERROR")) {
        QTest::qSkip(qPrintable(qEnvironmentVariable("SOUND_SESSION_ERROR")), __FILE__, __LINE__);
        return false;
    }
    if (qgetenv("SOUND_SESSION_KIND") != "pipewire") {
        QTest::qSkip("no test PipeWire: run through tools/pipewire-session.sh run", __FILE__,
                     __LINE__);
        return false;
    }
    return true;
}

void TestPipeWireToneOutput::beepsArriveWholeAndOnTime()
{
    if (needSession()) {
        soundtest::beepsArriveWholeAndOnTime<PipeWireSide>(m_tonePath);
    }
}

void TestPipeWireToneOutput::beepWhileNotReadyWaitsAndPlaysWhole_data()
{
    beepWhileNotReadyRows();
}

void TestPipeWireToneOutput::beepWhileNotReadyWaitsAndPlaysWhole()
{
    QFETCH(bool, afterATone);
    if (needSession()) {
        soundtest::beepWhileNotReadyWaitsAndPlaysWhole<PipeWireSide>(m_tonePath, afterATone);
    }
}

void TestPipeWireToneOutput::missingSaysWhatIsMissing()
{
    if (needSession()) {
        soundtest::missingSaysWhatIsMissing<PipeWireSide>(m_tonePath);
    }
}

void TestPipeWireToneOutput::restWhileOpeningHoldsNothing()
{
    if (needSession()) {
        soundtest::restWhileOpeningHoldsNothing<PipeWireSide>(m_tonePath);
    }
}

void TestPipeWireToneOutput::streamClosesOnceTheToneHasPlayedOut()
{
    if (needSession()) {
        soundtest::streamClosesOnceTheToneHasPlayedOut<PipeWireSide>(m_tonePath);
    }
}

void TestPipeWireToneOutput::unknownFileFails()
{
    if (needSession()) {
        soundtest::unknownFileFails<PipeWireSide>(m_tonePath,
                                                  m_dir.filePath(QStringLiteral("other.wav")));
    }
}

void TestPipeWireToneOutput::noServerFails()
{
    NoServerAround noServer;
    PipeWireToneOutput output;
    QVERIFY(!output.connect());
    QVERIFY(output.loadTone(m_tonePath));
    for (int test = 0; test < 3; ++test) {
        output.warmUp();
        const ToneStart tone = output.sndPlaySoundA(m_tonePath, SND_ASYNC);
        QVERIFY(!tone.played());
        QCOMPARE(tone.failure(), ToneFailure::NoServer);
        QCOMPARE(output.missing(), std::optional(ToneFailure::NoServer));
        output.rest();
        QCOMPARE(output.streamState(), StreamState::Closed);
    }
}

void TestPipeWireToneOutput::withoutServerTheTestEndsUntimedAndSaysSo()
{
    NoServerAround noServer;
    PipeWireToneOutput output;
    soundtest::withoutServerTheTestEndsUntimedAndSaysSo(output, m_tonePath, m_dir.path());
}

void TestPipeWireToneOutput::serverGoneAndBackBetweenTwoTests()
{
    // The output finds its server as the program does, from the environment.
    ServerEnvironmentGuard ownServer;
    const QString script = QStringLiteral(UBRIN_PIPEWIRE_SESSION_SCRIPT);
    std::optional<OwnSession> session(std::in_place, script);
    if (!session->error().isEmpty()) {
        QSKIP(qPrintable(session->error()));
    }
    session->use();
    PipeWireToneOutput output;
    QVERIFY(output.loadTone(m_tonePath));
    QVERIFY(runBeepCycle(output, m_tonePath, 100ms));

    // Gone: the beep says so, at once.
    output.warmUp();
    QTRY_COMPARE(output.streamState(), StreamState::Running);
    session.reset();
    const ToneStart lost = output.sndPlaySoundA(m_tonePath, SND_ASYNC);
    QVERIFY(!lost.played());
    QCOMPARE(lost.failure(), ToneFailure::NoServer);
    output.rest();

    // Back before the next test: that test's beep sounds, on time, on the default sink.
    session.emplace(script);
    QVERIFY2(session->error().isEmpty(), qPrintable(session->error()));
    session->use();
    beepOnTheServerBack<PipeWireSide>(output, *session, m_tonePath);
}

void TestPipeWireToneOutput::beepOnTheNewDefaultSink()
{
    if (needSession()) {
        soundtest::beepOnTheNewDefaultSink<PipeWireSide>(m_tonePath);
    }
}

void TestPipeWireToneOutput::onsetTrueOnEveryGraph_data()
{
    QTest::addColumn<int>("quantum");
    QTest::addColumn<int>("rate");
    for (const int rate : {48000, 44100}) {
        for (const int quantum : {64, 256, 1024, 2048}) {
            QTest::addRow("%d frames at %d Hz", quantum, rate) << quantum << rate;
        }
    }
}

void TestPipeWireToneOutput::onsetTrueOnEveryGraph()
{
    QFETCH(int, quantum);
    QFETCH(int, rate);
    if (!needSession()) {
        return;
    }
    const ForcedGraph graph(quantum, rate);
    if (!graph.isSet()) {
        QSKIP("pw-metadata cannot set the graph's quantum and rate");
    }
    MonitorRecorder monitor;
    const auto failure = monitor.start(qgetenv("PULSE_SERVER"), qgetenv("SOUND_SESSION_MONITOR"));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    PipeWireToneOutput output;
    QVERIFY(output.loadTone(m_tonePath));
    std::vector<TimePoint> reported;
    if (!playJudgedBeeps<PipeWireSide>(
            output, monitor, 5,
            [&]() -> std::optional<TimePoint> {
                const auto timing = runBeepCycle(output, m_tonePath, 300ms);
                const auto cycle = output.lastCycle();
                if (!timing || !cycle) {
                    return std::nullopt;
                }
                // Checked here, where the cycle is the one this beep ran in.
                if (cycle->frames != quint64(quantum) || cycle->rate != quint32(rate)) {
                    qWarning("the stream ran at %llu frames, %u Hz",
                             static_cast<unsigned long long>(cycle->frames), cycle->rate);
                    return std::nullopt;
                }
                return timing->reported;
            },
            reported)) {
        return;
    }
    std::this_thread::sleep_for(200ms);
    monitor.stop();
    checkHeardWholeAndOnTime(monitor, reported, PipeWireSide::onsetToleranceMs());
}

void TestPipeWireToneOutput::chosenOnPipeWire_data()
{
    QTest::addColumn<QByteArray>("forced");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("from the server") << QByteArray() << QStringLiteral("pipewire");
    QTest::newRow("forced to pulse") << QByteArrayLiteral("pulse") << QStringLiteral("pulse");
}

void TestPipeWireToneOutput::chosenOnPipeWire()
{
    QFETCH(QByteArray, forced);
    QFETCH(QString, chosen);
    if (!needSession()) {
        return;
    }
    auto unset = qScopeGuard([] { qunsetenv(soundBackendVariable); });
    qputenv(soundBackendVariable, forced);
    QCOMPARE(makeSystemToneOutput()->name(), chosen);
}

#if defined(__SANITIZE_THREAD__)
// QProcess forks this threaded process to run the session script, whose child only execs.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}
#endif

QTEST_MAIN(TestPipeWireToneOutput)
#include "tst_pipewiretoneoutput.moc"
