#include "PulseToneOutput.h"
#include "ToneFile.h"
#include "kit/BeepCycle.h"
#include "kit/MonitorRecorder.h"
#include "kit/OnsetComparison.h"

#include "MainView.h"
#include "RandomSource.h"
#include "ReactionController.h"
#include "RecordsAccess.h"
#include "WaitRangeOptions.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace ubrin;
using namespace std::chrono_literals;
using StreamState = PulseToneOutput::StreamState;

namespace {

// No server listens there.
const QByteArray deadServer = QByteArrayLiteral("unix:/nonexistent/ubrin-test/native");
constexpr double toneMs = 3000.0 * 1000.0 / 22050.0;

QByteArray sessionServer()
{
    return qgetenv("PULSE_SERVER");
}

/// A private sound server for one test, started and stopped with the session script.
class OwnSession
{
public:
    OwnSession()
    {
        QProcess script;
        // Owned by this process: a crashed test leaves no daemon behind.
        script.start(QStringLiteral(UBRIN_PULSE_SESSION_SCRIPT),
                     {QStringLiteral("start"), QStringLiteral("--owner"),
                      QString::number(QCoreApplication::applicationPid())});
        if (!script.waitForFinished(20000) || script.exitCode() != 0) {
            m_error = QString::fromUtf8(script.readAllStandardError()).trimmed();
            return;
        }
        const QString out = QString::fromUtf8(script.readAllStandardOutput());
        m_dir = valueOf(out, QStringLiteral("PULSE_SESSION_DIR"));
        m_server = valueOf(out, QStringLiteral("PULSE_SERVER")).toUtf8();
    }
    ~OwnSession() { stop(); }
    Q_DISABLE_COPY_MOVE(OwnSession)

    QString error() const { return m_dir.isEmpty() ? m_error : QString(); }
    QByteArray server() const { return m_server; }
    void stop()
    {
        if (!m_dir.isEmpty()) {
            QProcess::execute(QStringLiteral(UBRIN_PULSE_SESSION_SCRIPT),
                              {QStringLiteral("stop"), m_dir});
            m_dir.clear();
        }
    }

private:
    static QString valueOf(const QString &assignments, const QString &name)
    {
        const QRegularExpression line(QStringLiteral("^export ") + name +
                                          QStringLiteral("='([^']*)'$"),
                                      QRegularExpression::MultilineOption);
        return line.match(assignments).captured(1);
    }

    QString m_dir;
    QByteArray m_server;
    QString m_error = QStringLiteral("no output");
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
    soundtest::MonitorRecorder monitor;
    const auto failure = monitor.start(sessionServer(), qgetenv("PULSE_SESSION_MONITOR"));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));

    PulseToneOutput output(sessionServer());
    QVERIFY(output.loadTone(m_tonePath));
    std::vector<TimePoint> reported;
    for (int beep = 0; beep < 20; ++beep) {
        const auto timing = soundtest::runBeepCycle(output, m_tonePath, 1s);
        QVERIFY2(timing, "the stream did not open or close");
        reported.push_back(timing->reported);
    }
    monitor.stop();

    const soundtest::OnsetComparison heard = soundtest::compareOnsets(monitor, reported, toneMs);
    QCOMPARE(heard.unheard, 0);
    for (std::size_t i = 0; i < heard.errorsMs.size(); ++i) {
        const QByteArray what = "beep " + QByteArray::number(int(i)) + ": onset off by " +
                                QByteArray::number(heard.errorsMs[i], 'f', 3) + " ms, heard " +
                                QByteArray::number(heard.lengthsMs[i], 'f', 3) + " ms";
        // Coarse: a missing latency term is 10 ms or more.
        QVERIFY2(std::abs(heard.errorsMs[i]) < 4.0, what.constData());
        QVERIFY2(std::abs(heard.lengthsMs[i] - toneMs) <= 1.5, what.constData());
    }
    QCOMPARE(heard.whole, 20);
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
    soundtest::MonitorRecorder monitor;
    const auto failure = monitor.start(sessionServer(), qgetenv("PULSE_SESSION_MONITOR"));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));

    PulseToneOutput output(sessionServer());
    QVERIFY(output.loadTone(m_tonePath));
    std::vector<TimePoint> reported;
    for (int beep = 0; beep < 5; ++beep) {
        if (afterATone) {
            output.warmUp();
            QTRY_COMPARE(output.streamState(), StreamState::Running);
            const ToneStart first = output.sndPlaySoundA(m_tonePath, SND_ASYNC);
            QVERIFY(first.played());
            reported.push_back(first.onset());
        }
        output.warmUp();
        const ToneStart tone = output.sndPlaySoundA(m_tonePath, SND_ASYNC);
        QVERIFY(tone.played());
        reported.push_back(tone.onset());
        output.rest();
        QTRY_COMPARE(output.streamState(), StreamState::Closed);
    }
    std::this_thread::sleep_for(200ms);
    monitor.stop();

    const soundtest::OnsetComparison heard = soundtest::compareOnsets(monitor, reported, toneMs);
    QCOMPARE(heard.unheard, 0);
    QCOMPARE(heard.whole, int(reported.size()));
    for (double error : heard.errorsMs) {
        QVERIFY2(std::abs(error) < 4.0, qPrintable(QString::number(error, 'f', 3)));
    }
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
    QVERIFY(soundtest::runBeepCycle(output, m_tonePath, 100ms));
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
    OwnSession session;
    if (!session.error().isEmpty()) {
        QSKIP(qPrintable(session.error()));
    }
    PulseToneOutput output(session.server());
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
    const QByteArray ownServer = qgetenv("PULSE_SERVER");
    auto restoreServer = qScopeGuard([&] { qputenv("PULSE_SERVER", ownServer); });
    std::optional<OwnSession> session(std::in_place);
    if (!session->error().isEmpty()) {
        QSKIP(qPrintable(session->error()));
    }
    qputenv("PULSE_SERVER", session->server());
    PulseToneOutput output;
    QVERIFY(output.loadTone(m_tonePath));
    QVERIFY(soundtest::runBeepCycle(output, m_tonePath, 100ms));

    // The server restarts between two tests.
    session.reset();
    session.emplace();
    QVERIFY2(session->error().isEmpty(), qPrintable(session->error()));
    qputenv("PULSE_SERVER", session->server());
    soundtest::MonitorRecorder monitor;
    const auto failure = monitor.start(session->server(), QByteArrayLiteral("ubrin_null.monitor"));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    const auto timing = soundtest::runBeepCycle(output, m_tonePath, 100ms);
    QVERIFY2(timing, "no beep on the server that came back");
    std::this_thread::sleep_for(200ms);
    monitor.stop();
    const soundtest::OnsetComparison heard =
        soundtest::compareOnsets(monitor, {timing->reported}, toneMs);
    QCOMPARE(heard.whole, 1);
    QVERIFY2(std::abs(heard.errorsMs.at(0)) < 4.0,
             qPrintable(QString::number(heard.errorsMs.at(0))));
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
