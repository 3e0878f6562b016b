#include "PipeWireToneOutput.h"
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

} // namespace

class TestPipeWireToneOutput : public QObject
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
    void serverGoneAndBackBetweenTwoTests();
    void beepOnTheNewDefaultSink();
    void chosenOnPipeWire_data();
    void chosenOnPipeWire();

private:
    /// Skips unless the test runs inside a PipeWire session.
    bool needSession();
    /// Records the session's sink until stop().
    bool startMonitor(MonitorRecorder &monitor);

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
    if (qEnvironmentVariableIsSet("PULSE_SESSION_ERROR")) {
        QTest::qSkip(qPrintable(qEnvironmentVariable("PULSE_SESSION_ERROR")), __FILE__, __LINE__);
        return false;
    }
    if (qgetenv("PULSE_SESSION_KIND") != "pipewire") {
        QTest::qSkip("no test PipeWire: run through tools/pipewire-session.sh run", __FILE__,
                     __LINE__);
        return false;
    }
    return true;
}

bool TestPipeWireToneOutput::startMonitor(MonitorRecorder &monitor)
{
    const auto failure = monitor.start(qgetenv("PULSE_SERVER"), qgetenv("PULSE_SESSION_MONITOR"));
    [&] { QVERIFY2(!failure, qPrintable(failure.value_or(QString()))); }();
    return !failure;
}

void TestPipeWireToneOutput::beepsArriveWholeAndOnTime()
{
    if (!needSession()) {
        return;
    }
    MonitorRecorder monitor;
    if (!startMonitor(monitor)) {
        return;
    }
    PipeWireToneOutput output;
    QVERIFY(output.loadTone(m_tonePath));
    std::vector<TimePoint> reported;
    for (int beep = 0; beep < 20; ++beep) {
        const auto timing = runBeepCycle(output, m_tonePath, 1s);
        QVERIFY2(timing, "the stream did not open or close");
        reported.push_back(timing->reported);
    }
    monitor.stop();
    checkHeardWholeAndOnTime(monitor, reported);
}

void TestPipeWireToneOutput::beepWhileNotReadyWaitsAndPlaysWhole_data()
{
    QTest::addColumn<bool>("afterATone");
    QTest::newRow("woken in the same pass") << false;
    QTest::newRow("last tone still playing out") << true;
}

void TestPipeWireToneOutput::beepWhileNotReadyWaitsAndPlaysWhole()
{
    QFETCH(bool, afterATone);
    if (!needSession()) {
        return;
    }
    MonitorRecorder monitor;
    if (!startMonitor(monitor)) {
        return;
    }
    PipeWireToneOutput output;
    QVERIFY(output.loadTone(m_tonePath));
    std::vector<TimePoint> reported;
    beepWhileNotReady(output, m_tonePath, afterATone, reported);
    if (QTest::currentTestFailed()) {
        return;
    }
    std::this_thread::sleep_for(200ms);
    monitor.stop();
    checkHeardWholeAndOnTime(monitor, reported);
}

void TestPipeWireToneOutput::restWhileOpeningHoldsNothing()
{
    if (!needSession()) {
        return;
    }
    PipeWireToneOutput output;
    QVERIFY(output.loadTone(m_tonePath));
    output.warmUp();
    output.rest();
    QTRY_COMPARE(output.streamState(), StreamState::Closed);
    // And it still works afterwards.
    QVERIFY(runBeepCycle(output, m_tonePath, 100ms));
}

void TestPipeWireToneOutput::streamClosesOnceTheToneHasPlayedOut()
{
    if (!needSession()) {
        return;
    }
    PipeWireToneOutput output;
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

void TestPipeWireToneOutput::unknownFileFails()
{
    if (!needSession()) {
        return;
    }
    PipeWireToneOutput output;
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
        output.rest();
        QCOMPARE(output.streamState(), StreamState::Closed);
    }
}

void TestPipeWireToneOutput::withoutServerTheTestEndsUntimedAndSaysSo()
{
    // The controller plays the tone file by its name, in the current directory.
    const QString ownDir = QDir::currentPath();
    auto backHome = qScopeGuard([&] { QDir::setCurrent(ownDir); });
    QVERIFY(QDir::setCurrent(m_dir.path()));
    NoServerAround noServer;
    PipeWireToneOutput output;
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
    MonitorRecorder monitor;
    const auto failure = monitor.start(session->value("PULSE_SERVER").toUtf8(),
                                       session->value("PULSE_SESSION_MONITOR").toUtf8());
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    const auto timing = runBeepCycle(output, m_tonePath, 100ms);
    QVERIFY2(timing, "no beep on the server that came back");
    std::this_thread::sleep_for(200ms);
    monitor.stop();
    checkHeardWholeAndOnTime(monitor, {timing->reported});
}

void TestPipeWireToneOutput::beepOnTheNewDefaultSink()
{
    if (!needSession()) {
        return;
    }
    PipeWireToneOutput output;
    QVERIFY(output.loadTone(m_tonePath));
    soundtest::beepOnTheNewDefaultSink(output, m_tonePath);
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
