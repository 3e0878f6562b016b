#include "PulseToneOutput.h"
#include "SoundBackend.h"
#include "ToneFile.h"
#include "kit/ToneOutputTesting.h"

#include "ReactionController.h"
#include "RecordsAccess.h"
#include "WaitRangeOptions.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace ubrin;
using namespace ubrin::soundtest;
using namespace std::chrono_literals;
using StreamState = PulseToneOutput::StreamState;

namespace {

// No server listens there.
const QByteArray deadServer = QByteArrayLiteral("unix:/nonexistent/ubrin-test/native");

QByteArray sessionServer()
{
    return qgetenv("PULSE_SERVER");
}

} // namespace

class TestPulseToneOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void beepsArriveWholeAndOnTime();
    void beepWhileNotReadyWaitsAndPlaysWhole_data();
    void beepWhileNotReadyWaitsAndPlaysWhole();
    void restWhileOpeningHoldsNothing();
    void streamClosesOnceTheToneHasPlayedOut();
    void unknownFileFails();
    void noServerFails();
    void withoutServerTheTestEndsUntimedAndSaysSo();
    void serverGoneMidTest();
    void serverBackBetweenTwoTests();
    void beepOnTheNewDefaultSink();
    void chosenOnPulseAudio();

private:
    /// Skips unless the test runs inside the session script.
    bool needSession();

    QTemporaryDir m_dir;
    QString m_tonePath;
};

void TestPulseToneOutput::initTestCase()
{
    m_tonePath = m_dir.filePath(QString::fromUtf16(toneFileName));
    QCOMPARE(Constuction_Sound(3000, 3000, m_tonePath), std::nullopt);
}

bool TestPulseToneOutput::needSession()
{
    if (qEnvironmentVariableIsSet("PULSE_SESSION_ERROR")) {
        QTest::qSkip(qPrintable(qEnvironmentVariable("PULSE_SESSION_ERROR")), __FILE__, __LINE__);
        return false;
    }
    if (!qEnvironmentVariableIsSet("PULSE_SESSION_MONITOR")) {
        QTest::qSkip("no test sound server: run through tools/pulse-session.sh run", __FILE__,
                     __LINE__);
        return false;
    }
    return true;
}

void TestPulseToneOutput::beepsArriveWholeAndOnTime()
{
    if (!needSession()) {
        return;
    }
    MonitorRecorder monitor;
    const auto failure = monitor.start(sessionServer(), qgetenv("PULSE_SESSION_MONITOR"));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));

    PulseToneOutput output(sessionServer());
    QVERIFY(output.loadTone(m_tonePath));
    std::vector<TimePoint> reported;
    for (int beep = 0; beep < 20; ++beep) {
        const auto timing = runBeepCycle(output, m_tonePath, 1s);
        QVERIFY2(timing, "the stream did not open or close");
        reported.push_back(timing->reported);
    }
    monitor.stop();

    checkHeardWholeAndOnTime(monitor, reported, pulseOnsetsTrue());
}

void TestPulseToneOutput::beepWhileNotReadyWaitsAndPlaysWhole_data()
{
    QTest::addColumn<bool>("afterATone");
    // A test started at 23:59:57 or later wakes the output and beeps in the same pass.
    QTest::newRow("woken in the same pass") << false;
    // A test started right after a time-out beeps while the last tone may still be playing out.
    QTest::newRow("last tone still playing out") << true;
}

void TestPulseToneOutput::beepWhileNotReadyWaitsAndPlaysWhole()
{
    QFETCH(bool, afterATone);
    if (!needSession()) {
        return;
    }
    MonitorRecorder monitor;
    const auto failure = monitor.start(sessionServer(), qgetenv("PULSE_SESSION_MONITOR"));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));

    PulseToneOutput output(sessionServer());
    QVERIFY(output.loadTone(m_tonePath));
    std::vector<TimePoint> reported;
    beepWhileNotReady(output, m_tonePath, afterATone, reported);
    if (QTest::currentTestFailed()) {
        return;
    }
    std::this_thread::sleep_for(200ms);
    monitor.stop();
    checkHeardWholeAndOnTime(monitor, reported, pulseOnsetsTrue());
}

void TestPulseToneOutput::restWhileOpeningHoldsNothing()
{
    if (!needSession()) {
        return;
    }
    PulseToneOutput output(sessionServer());
    QVERIFY(output.loadTone(m_tonePath));
    output.warmUp();
    output.rest();
    QTRY_COMPARE(output.streamState(), StreamState::Closed);
    // And it still works afterwards.
    QVERIFY(runBeepCycle(output, m_tonePath, 100ms));
}

void TestPulseToneOutput::streamClosesOnceTheToneHasPlayedOut()
{
    if (!needSession()) {
        return;
    }
    PulseToneOutput output(sessionServer());
    QVERIFY(output.loadTone(m_tonePath));
    output.warmUp();
    QTRY_COMPARE(output.streamState(), StreamState::Running);
    const TimePoint before = SteadyClock::now();
    const ToneStart tone = output.sndPlaySoundA(m_tonePath, SND_ASYNC);
    QVERIFY(tone.played() && tone.onset() > before);
    // No rest needed: nothing runs on silence while the test waits for the press.
    QCOMPARE(output.streamState(), StreamState::Closing);
    QTRY_COMPARE(output.streamState(), StreamState::Closed);
    output.rest();
    QCOMPARE(output.streamState(), StreamState::Closed);
}

void TestPulseToneOutput::unknownFileFails()
{
    if (!needSession()) {
        return;
    }
    PulseToneOutput output(sessionServer());
    QVERIFY(output.loadTone(m_tonePath));
    output.warmUp();
    QTRY_COMPARE(output.streamState(), StreamState::Running);
    const ToneStart tone =
        output.sndPlaySoundA(m_dir.filePath(QStringLiteral("other.wav")), SND_ASYNC);
    QVERIFY(!tone.played());
    QCOMPARE(tone.failure(), ToneFailure::NoTone);
    output.rest();
    QTRY_COMPARE(output.streamState(), StreamState::Closed);
}

void TestPulseToneOutput::noServerFails()
{
    PulseToneOutput output(deadServer);
    QVERIFY(output.loadTone(m_tonePath));
    for (int test = 0; test < 3; ++test) {
        output.warmUp();
        const ToneStart tone = output.sndPlaySoundA(m_tonePath, SND_ASYNC);
        QVERIFY(!tone.played());
        QCOMPARE(tone.failure(), ToneFailure::NoServer);
        output.rest();
        QTRY_COMPARE(output.streamState(), StreamState::Closed);
    }
}

void TestPulseToneOutput::withoutServerTheTestEndsUntimedAndSaysSo()
{
    // The controller plays the tone file by its name, in the current directory.
    const QString ownDir = QDir::currentPath();
    auto backHome = qScopeGuard([&] { QDir::setCurrent(ownDir); });
    QVERIFY(QDir::setCurrent(m_dir.path()));
    PulseToneOutput output(deadServer);
    QVERIFY(output.loadTone(m_tonePath));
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
    QTRY_COMPARE(output.streamState(), StreamState::Closed);
}

void TestPulseToneOutput::serverGoneMidTest()
{
    OwnSession session(QStringLiteral(UBRIN_PULSE_SESSION_SCRIPT));
    if (!session.error().isEmpty()) {
        QSKIP(qPrintable(session.error()));
    }
    PulseToneOutput output(session.value("PULSE_SERVER").toUtf8());
    QVERIFY(output.loadTone(m_tonePath));
    output.warmUp();
    QTRY_COMPARE(output.streamState(), StreamState::Running);

    session.stop();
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
    const QString script = QStringLiteral(UBRIN_PULSE_SESSION_SCRIPT);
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
    MonitorRecorder monitor;
    const auto failure = monitor.start(session->value("PULSE_SERVER").toUtf8(),
                                       session->value("PULSE_SESSION_MONITOR").toUtf8());
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    const auto timing = runBeepCycle(output, m_tonePath, 100ms);
    QVERIFY2(timing, "no beep on the server that came back");
    std::this_thread::sleep_for(200ms);
    monitor.stop();
    checkHeardWholeAndOnTime(monitor, {timing->reported}, pulseOnsetsTrue());
}

void TestPulseToneOutput::beepOnTheNewDefaultSink()
{
    if (!needSession()) {
        return;
    }
    PulseToneOutput output(sessionServer());
    QVERIFY(output.loadTone(m_tonePath));
    soundtest::beepOnTheNewDefaultSink(output, m_tonePath, pulseOnsetsTrue());
}

void TestPulseToneOutput::chosenOnPulseAudio()
{
    if (!needSession()) {
        return;
    }
    if (qgetenv("PULSE_SESSION_KIND") == "pipewire") {
        QSKIP("a PipeWire session: PipeWire's own output is chosen there");
    }
    qunsetenv(soundBackendVariable);
    QCOMPARE(makeSystemToneOutput()->name(), QStringLiteral("pulse"));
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
