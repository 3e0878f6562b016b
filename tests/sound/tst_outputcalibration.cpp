// SPDX-License-Identifier: GPL-3.0-or-later
// The beep is true at the real end of a chain whose delay the server does not report, once the
// output is calibrated; and each device keeps its own correction. The real end is the session's
// null sink, its monitor both the reference listener and the "microphone"; in front of it a sink
// that delays unreported: PulseAudio's module-loopback, or PipeWire's loopback with a delay; and
// on PipeWire a sink that delays and reports it (kit/reporting_delay_sink.cpp).
#include "OutputCalibration.h"
#include "OutputCorrections.h"
#include "PipeWireToneOutput.h"
#include "PulseToneOutput.h"
#include "ToneFile.h"
#include "kit/ToneOutputTesting.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace ubrin;
using namespace ubrin::soundtest;
using namespace std::chrono_literals;

namespace {

// The unreported delay of the slow sink, in milliseconds.
constexpr int slowDelayMs = 100;
/// How many times a measurement is taken again when the test device moved under it: the virtual
/// devices are ordinary clients of the server, and on a loaded machine they miss cycles or
/// re-adjust their delay, several times in a row at worst.
constexpr int roundsUnderLoad = 6;
// The delay of the sink that reports it, in milliseconds.
constexpr int reportedDelayMs = 100;
const QString reportingSink = QStringLiteral("ubrin_reporting");
const QString slowSink = QStringLiteral("ubrin_slow");
const QString realEnd = QStringLiteral("ubrin_null");

bool onPipeWire()
{
    return qgetenv("SOUND_SESSION_KIND") == "pipewire";
}

/// The program's output for this session's server: PipeWire's own on PipeWire.
std::unique_ptr<ServerToneOutput> outputForSession(const OutputCorrections &corrections)
{
    if (onPipeWire()) {
        return std::make_unique<PipeWireToneOutput>(QByteArray(), &corrections);
    }
    return std::make_unique<PulseToneOutput>(qgetenv("PULSE_SERVER"), &corrections);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

QByteArray listed(const std::vector<double> &values)
{
    QByteArray text;
    for (const double v : values) {
        text += QByteArray::number(v, 'f', 3) + ' ';
    }
    return text;
}

} // namespace

class TestOutputCalibration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void reportedDelayNeedsNoCalibration();
    void unreportedDelayIsCalibratedAway();
    void withoutInputNothingIsKept_data();
    void withoutInputNothingIsKept();
    void eachDeviceUsesItsOwnCorrection();
    void noiseInTheMicrophonesPath_data();
    void noiseInTheMicrophonesPath();
    void commandLineKeepsAndForgets_data();
    void commandLineKeepsAndForgets();

private:
    /// The beeps of a few tests on output, as the reference at the real end heard them: reported
    /// − heard onset of each, in milliseconds, and the devices they went through.
    std::vector<double> errorsOfTests(ServerToneOutput &output, int tests,
                                      std::vector<OutputUse> *devices = nullptr);
    CalibrationOutcome calibrate(ServerToneOutput &output);

    QTemporaryDir m_dir;
    QString m_tonePath;
    std::unique_ptr<OutputCorrections> m_corrections;
    QProcess m_pipeWireLoopback;
    QProcess m_reportingSink;
    QProcess m_steadySink;
    QStringList m_modules;
};

void TestOutputCalibration::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_tonePath = m_dir.filePath(QString::fromUtf16(toneFileName));
    QCOMPARE(Constuction_Sound(3000, 3000, m_tonePath), std::nullopt);
    if (qEnvironmentVariableIsSet("SOUND_SESSION_ERROR")) {
        QSKIP(qPrintable(qEnvironmentVariable("SOUND_SESSION_ERROR")));
    }
    QVERIFY2(qEnvironmentVariableIsSet("SOUND_SESSION_MONITOR"), "run inside a sound session");
    if (onPipeWire()) {
        // A sink that really delays and reports nothing of it.
        m_pipeWireLoopback.start(
            QStringLiteral("pw-loopback"),
            {QStringLiteral("--delay"), QString::number(slowDelayMs / 1000.0),
             QStringLiteral("--capture-props"),
             QStringLiteral("media.class=Audio/Sink node.name=%1 node.description=Lente")
                 .arg(slowSink),
             QStringLiteral("--playback"), realEnd});
        QVERIFY(m_pipeWireLoopback.waitForStarted());
    } else {
        const auto sink = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=") + slowSink,
                                 QStringLiteral("rate=48000"), QStringLiteral("channels=2"),
                                 QStringLiteral("sink_properties=device.description=Lente")});
        QVERIFY(sink);
        m_modules << *sink;
        const auto loopback = pactl(
            {QStringLiteral("load-module"), QStringLiteral("module-loopback"),
             QStringLiteral("source=%1.monitor").arg(slowSink), QStringLiteral("sink=") + realEnd,
             QStringLiteral("latency_msec=%1").arg(slowDelayMs)});
        QVERIFY(loopback);
        m_modules << *loopback;
        // The sink's latency follows its lowest-latency stream, and the loopback's delay follows
        // the sink's: a silent stream held on it keeps both steady while the output's streams
        // come and go, as a hardware device's delay is.
        m_steadySink.start(QStringLiteral("pacat"),
                           {QStringLiteral("--playback"), QStringLiteral("--device=") + slowSink,
                            QStringLiteral("--latency-msec=5"), QStringLiteral("--raw"),
                            QStringLiteral("/dev/zero")});
        QVERIFY(m_steadySink.waitForStarted());
    }
    const TimePoint deadline = SteadyClock::now() + 10s;
    while (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                .value_or(QString())
                .contains(slowSink)) {
        QVERIFY2(SteadyClock::now() < deadline, "the slow sink did not come up");
        std::this_thread::sleep_for(50ms);
    }
}

void TestOutputCalibration::cleanupTestCase()
{
    for (const QString &module : m_modules) {
        pactl({QStringLiteral("unload-module"), module});
    }
    for (QProcess *child : {&m_pipeWireLoopback, &m_steadySink, &m_reportingSink}) {
        if (child->state() != QProcess::NotRunning) {
            child->terminate();
            child->waitForFinished(5000);
        }
    }
}

void TestOutputCalibration::init()
{
    m_corrections = std::make_unique<OutputCorrections>(m_dir.filePath(
        QStringLiteral("sorties-%1.conf").arg(QLatin1String(QTest::currentTestFunction()))));
    QFile::remove(m_corrections->path());
    QVERIFY(pactl({QStringLiteral("set-default-sink"), realEnd}));
    QVERIFY(pactl({QStringLiteral("set-default-source"), realEnd + QStringLiteral(".monitor")}));
}

std::vector<double> TestOutputCalibration::errorsOfTests(ServerToneOutput &output, int tests,
                                                         std::vector<OutputUse> *devices)
{
    MonitorRecorder reference;
    const auto failure = reference.start(qgetenv("PULSE_SERVER"), qgetenv("SOUND_SESSION_MONITOR"));
    if (failure) {
        qWarning("%s", qPrintable(*failure));
        return {};
    }
    std::vector<TimePoint> reported;
    for (int test = 0; test < tests; ++test) {
        const auto timing = runBeepCycle(output, m_tonePath, 1s);
        if (!timing) {
            return {};
        }
        reported.push_back(timing->reported);
        if (devices && timing->output) {
            devices->push_back(*timing->output);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(slowDelayMs + 300));
    reference.stop();
    // Wide enough for a beep heard the whole unreported delay late.
    const OnsetComparison heard = compareOnsets(reference, reported, toneMs, 3.0 * slowDelayMs);
    if (heard.unheard > 0) {
        qWarning("%d beep(s) not heard at the real end", heard.unheard);
        return {};
    }
    return heard.errorsMs;
}

CalibrationOutcome TestOutputCalibration::calibrate(ServerToneOutput &output)
{
    return calibrateOutput(output, CalibrationPlan{.tonePath = m_tonePath,
                                                   .clocking = MonitorRecorder::sessionClocking()});
}

void TestOutputCalibration::reportedDelayNeedsNoCalibration()
{
    if (!onPipeWire()) {
        // PulseAudio has no virtual sink that both delays and reports it truly at the real end:
        // module-combine-sink reports its slaves' latency, but its monitor runs ahead at start-up,
        // and a loopback reports nothing. The null sinks' own reports are proven by the other
        // cases (the real end, with no correction, below).
        QSKIP("PulseAudio: no virtual sink that delays and reports it; proven on PipeWire");
    }
    m_reportingSink.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_reportingSink.start(
        QStringLiteral(UBRIN_REPORTING_DELAY_SINK),
        {reportingSink, QStringLiteral("Annoncée"), QString::number(reportedDelayMs), realEnd});
    QVERIFY(m_reportingSink.waitForStarted());
    auto stopSink = qScopeGuard([this] {
        m_reportingSink.terminate();
        m_reportingSink.waitForFinished(5000);
    });
    const TimePoint deadline = SteadyClock::now() + 10s;
    while (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                .value_or(QString())
                .contains(reportingSink)) {
        QVERIFY2(SteadyClock::now() < deadline, "the reporting sink did not come up");
        std::this_thread::sleep_for(50ms);
    }
    QVERIFY(pactl({QStringLiteral("set-default-sink"), reportingSink}));
    const auto output = outputForSession(*m_corrections);
    QVERIFY(output->loadTone(m_tonePath));

    // True with no correction: the server's report carries the whole delay.
    std::vector<OutputUse> devices;
    const std::vector<double> errors = errorsOfTests(*output, 5, &devices);
    qInfo("no calibration, reported - heard (ms): %s", listed(errors).constData());
    QCOMPARE(errors.size(), 5U);
    QVERIFY2(std::abs(median(errors)) <= 1.0, listed(errors).constData());
    QCOMPARE(devices.size(), 5U);
    for (const OutputUse &device : devices) {
        QCOMPARE(device.key, reportingSink);
        QCOMPARE(device.correctionMs, 0.0);
        QVERIFY2(std::abs(device.reportedDelayMs - reportedDelayMs) < 10.0,
                 qPrintable(QString::number(device.reportedDelayMs)));
    }

    // A calibration finds (nearly) nothing left to correct. As for the unreported device, a
    // round whose beeps disagree (the test device missed a cycle under load) is run again.
    CalibrationOutcome outcome = calibrate(*output);
    for (int round = 2; !outcome.accepted() && round <= roundsUnderLoad; ++round) {
        qInfo("%s: again", qPrintable(outcome.text()));
        outcome = calibrate(*output);
    }
    qInfo("%s", qPrintable(outcome.text()));
    QVERIFY2(outcome.accepted(), qPrintable(outcome.text()));
    QCOMPARE(outcome.device->key, reportingSink);
    QVERIFY2(std::abs(outcome.delayMs) < 2.0, qPrintable(outcome.text()));
}

void TestOutputCalibration::unreportedDelayIsCalibratedAway()
{
    QVERIFY(pactl({QStringLiteral("set-default-sink"), slowSink}));
    const auto output = outputForSession(*m_corrections);
    QVERIFY(output->loadTone(m_tonePath));

    const std::vector<double> before = errorsOfTests(*output, 5);
    qInfo("before calibration, reported - heard (ms): %s", listed(before).constData());
    QCOMPARE(before.size(), 5U);
    // Every time would be the whole delay too long.
    QVERIFY2(std::abs(median(before) + slowDelayMs) < 10.0, listed(before).constData());

    // The test device is a client of the server like any other: on a loaded machine it may miss
    // a cycle, and its delay then jumps by a cycle or more. The calibration refuses that (the
    // beeps disagree), and the delay measured after it may have moved: the round is run again,
    // and said why. A fault of the program fails every round.
    for (int round = 1;; ++round) {
        const CalibrationOutcome outcome = calibrate(*output);
        qInfo("round %d: %s", round, qPrintable(outcome.text()));
        if (outcome.accepted()) {
            QVERIFY(m_corrections->store(outcome.device->key, outcome.correction()));
        }
        std::vector<OutputUse> devices;
        const std::vector<double> after =
            outcome.accepted() ? errorsOfTests(*output, 5, &devices) : std::vector<double>();
        qInfo("after calibration, reported - heard (ms): %s", listed(after).constData());
        const bool steady = outcome.accepted() && after.size() == 5 &&
                            std::abs(median(after)) <= 1.0 &&
                            std::all_of(after.begin(), after.end(),
                                        [](double error) { return std::abs(error) <= 3.0; });
        if (!steady && round < roundsUnderLoad) {
            qInfo("the test device's delay moved (a missed cycle under load?): again");
            continue;
        }
        QVERIFY2(outcome.accepted(), qPrintable(outcome.text()));
        QCOMPARE(outcome.device->key, slowSink);
        QVERIFY(outcome.heard >= 5);
        QVERIFY(std::abs(outcome.delayMs - slowDelayMs) < 10.0);
        QVERIFY(outcome.spreadMs <= calibrationSpreadBoundMs);
        QVERIFY2(steady, listed(after).constData());
        QCOMPARE(devices.size(), 5U);
        for (const OutputUse &device : devices) {
            QCOMPARE(device.key, slowSink);
            QCOMPARE(device.correctionMs, outcome.delayMs);
        }
        break;
    }
}

void TestOutputCalibration::withoutInputNothingIsKept_data()
{
    QTest::addColumn<bool>("anyInput");
    // No input device at all.
    QTest::newRow("no input") << false;
    // Only the output's own monitor, which hears the sound before the device delays it.
    QTest::newRow("the output's own monitor") << true;
}

void TestOutputCalibration::withoutInputNothingIsKept()
{
    QFETCH(bool, anyInput);
    QVERIFY(pactl({QStringLiteral("set-default-sink"), slowSink}));
    QVERIFY(pactl({QStringLiteral("set-default-source"), slowSink + QStringLiteral(".monitor")}));
    const auto output = outputForSession(*m_corrections);
    QVERIFY(output->loadTone(m_tonePath));
    CalibrationPlan plan{.tonePath = m_tonePath, .clocking = MonitorRecorder::sessionClocking()};
    if (!anyInput) {
        plan.input = [] { return std::optional<listening::SourceInfo>(); };
    }
    const CalibrationOutcome outcome = calibrateOutput(*output, plan);
    qInfo("%s", qPrintable(outcome.text()));
    QVERIFY(!outcome.accepted());
    QVERIFY2(outcome.text().startsWith(QStringLiteral("Aucune entrée son")),
             qPrintable(outcome.text()));
    QCOMPARE(outcome.played, 0);
    QVERIFY(!m_corrections->find(slowSink));
}

void TestOutputCalibration::eachDeviceUsesItsOwnCorrection()
{
    QVERIFY(pactl({QStringLiteral("set-default-sink"), slowSink}));
    const auto output = outputForSession(*m_corrections);
    QVERIFY(output->loadTone(m_tonePath));
    CalibrationOutcome outcome = calibrate(*output);
    // As above: a test device that missed a cycle under load is calibrated again.
    for (int round = 2; !outcome.accepted() && round <= roundsUnderLoad; ++round) {
        qInfo("%s: again", qPrintable(outcome.text()));
        outcome = calibrate(*output);
    }
    QVERIFY2(outcome.accepted(), qPrintable(outcome.text()));
    QVERIFY(m_corrections->store(outcome.device->key, outcome.correction()));

    // A test on the calibrated device, then one on the real end, chosen between them: each true
    // with its own correction, the real end with none.
    std::vector<OutputUse> devices;
    std::vector<double> errors = errorsOfTests(*output, 1, &devices);
    QVERIFY(pactl({QStringLiteral("set-default-sink"), realEnd}));
    std::vector<double> second = errorsOfTests(*output, 1, &devices);
    errors.insert(errors.end(), second.begin(), second.end());
    qInfo("slow sink then real end, reported - heard (ms): %s", listed(errors).constData());
    QCOMPARE(errors.size(), 2U);
    QCOMPARE(devices.size(), 2U);
    QCOMPARE(devices[0].key, slowSink);
    QCOMPARE(devices[0].correctionMs, outcome.delayMs);
    QCOMPARE(devices[1].key, realEnd);
    QCOMPARE(devices[1].correctionMs, 0.0);
    // What this test is for is which device's correction each beep gets: a wrong one is off by
    // the whole delay. The virtual device itself drifts by a few milliseconds on a loaded
    // machine (PulseAudio's loopback re-adjusts its latency), so the bound leaves room for that;
    // the calibration's own accuracy is the first test's.
    constexpr double wrongDeviceBoundMs = slowDelayMs / 5.0;
    for (const double error : errors) {
        QVERIFY2(std::abs(error) <= wrongDeviceBoundMs, listed(errors).constData());
    }

    // The default changed during a wait, after the warm-up: the beep follows it, with the
    // correction of the device it really plays on. The reference starts after the change, which
    // the session manager would otherwise have it follow.
    output->warmUp();
    QVERIFY(waitForState(*output, ServerToneOutput::StreamState::Running));
    QVERIFY(pactl({QStringLiteral("set-default-sink"), slowSink}));
    MonitorRecorder reference;
    QVERIFY(!reference.start(qgetenv("PULSE_SERVER"), qgetenv("SOUND_SESSION_MONITOR")));
    // A new reader of the real end shifts PulseAudio's loopback for a moment: the wait goes on
    // until it holds steady again, as it does before each beep of the other tests.
    std::this_thread::sleep_for(1s);
    const TimePoint called = SteadyClock::now();
    const ToneStart tone = output->sndPlaySoundA(m_tonePath, SND_ASYNC);
    QVERIFY(tone.played());
    qInfo("onset %.3f ms after the call, reported delay %.3f",
          std::chrono::duration<double, std::milli>(tone.onset() - called).count(),
          tone.output()->reportedDelayMs);
    QVERIFY(tone.output());
    QCOMPARE(tone.output()->key, slowSink);
    QCOMPARE(tone.output()->correctionMs, outcome.delayMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(slowDelayMs + 400));
    output->rest();
    reference.stop();
    const OnsetComparison heard = compareOnsets(reference, {tone.onset()}, toneMs, 300.0);
    QCOMPARE(heard.errorsMs.size(), 1U);
    qInfo("default changed during the wait, reported - heard (ms): %.3f", heard.errorsMs[0]);
    QVERIFY(std::abs(heard.errorsMs[0]) <= wrongDeviceBoundMs);
}

void TestOutputCalibration::noiseInTheMicrophonesPath_data()
{
    QTest::addColumn<int>("peak");
    QTest::addColumn<bool>("kept");
    // Below the tone's threshold, and louder than the tone itself.
    QTest::newRow("noise under the tone") << 1500 << true;
    QTest::newRow("noise louder than the tone") << 32767 << false;
}

/// Noise mixed into what the microphone hears: under the tone, the calibration still finds the
/// delay, and the tests after it are true; louder than the tone, nothing is kept, with the
/// reason.
void TestOutputCalibration::noiseInTheMicrophonesPath()
{
    QFETCH(int, peak);
    QFETCH(bool, kept);
    QVERIFY(pactl({QStringLiteral("set-default-sink"), slowSink}));
    // Half a minute of white noise of that peak, 48 kHz stereo, played at unity.
    const QString noisePath = m_dir.filePath(QStringLiteral("noise-%1.raw").arg(peak));
    {
        QFile file(noisePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        std::vector<qint16> samples(30 * 48000 * 2);
        quint32 state = 12345;
        for (qint16 &sample : samples) {
            state = state * 1664525U + 1013904223U;
            sample = qint16(int(state >> 16) % (2 * peak + 1) - peak);
        }
        file.write(reinterpret_cast<const char *>(samples.data()),
                   qint64(samples.size() * sizeof(qint16)));
    }
    QProcess noise;
    noise.start(QStringLiteral("pacat"),
                {QStringLiteral("--playback"), QStringLiteral("--device=") + realEnd,
                 QStringLiteral("--latency-msec=5"), QStringLiteral("--rate=48000"),
                 QStringLiteral("--channels=2"), QStringLiteral("--format=s16le"),
                 QStringLiteral("--raw"), noisePath});
    QVERIFY(noise.waitForStarted());
    const auto stopNoise = qScopeGuard([&noise] {
        noise.terminate();
        noise.waitForFinished(5000);
    });
    std::this_thread::sleep_for(1s);
    const auto output = outputForSession(*m_corrections);
    QVERIFY(output->loadTone(m_tonePath));
    if (!kept) {
        const CalibrationOutcome outcome = calibrate(*output);
        qInfo("%s", qPrintable(outcome.text()));
        QVERIFY(!outcome.accepted());
        QVERIFY2(outcome.text().contains(QStringLiteral("Rien n'est gardé")),
                 qPrintable(outcome.text()));
        return;
    }
    // As above: a test device that missed a cycle under load is measured again.
    for (int round = 1;; ++round) {
        const CalibrationOutcome outcome = calibrate(*output);
        qInfo("round %d, with noise: %s", round, qPrintable(outcome.text()));
        if (outcome.accepted()) {
            QVERIFY(m_corrections->store(outcome.device->key, outcome.correction()));
        }
        const std::vector<double> after =
            outcome.accepted() ? errorsOfTests(*output, 3) : std::vector<double>();
        qInfo("with noise, after calibration, reported - heard (ms): %s",
              listed(after).constData());
        const bool steady = after.size() == 3 && std::abs(median(after)) <= 1.0;
        if (!steady && round < roundsUnderLoad) {
            continue;
        }
        QVERIFY2(outcome.accepted(), qPrintable(outcome.text()));
        QVERIFY(std::abs(outcome.delayMs - slowDelayMs) < 10.0);
        QVERIFY2(steady, listed(after).constData());
        break;
    }
}

void TestOutputCalibration::commandLineKeepsAndForgets_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("keptBefore");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("keptAfter");
    QTest::addColumn<QString>("says");
    const QStringList calibrate{QStringLiteral("--calibrer")};
    const QStringList forget{QStringLiteral("--calibrer"), QStringLiteral("--oublier")};
    const QString realEndMonitor = realEnd + QStringLiteral(".monitor");
    const QString ownMonitor = slowSink + QStringLiteral(".monitor");
    QTest::newRow("kept") << calibrate << realEndMonitor << false << 0 << true
                          << QStringLiteral("Correction gardée");
    QTest::newRow("no input") << calibrate << ownMonitor << true << 1 << true
                              << QStringLiteral("Aucune entrée son");
    QTest::newRow("forgotten") << forget << realEndMonitor << true << 0 << false
                               << QStringLiteral("Correction oubliée");
    QTest::newRow("nothing to forget")
        << forget << realEndMonitor << false << 1 << false << QStringLiteral("Aucune correction");
    QTest::newRow("--oublier alone") << QStringList{QStringLiteral("--oublier")} << realEndMonitor
                                     << true << 2 << true << QStringLiteral("--calibrer");
}

/// ubrin-test --calibrer, with no window: 0 kept (or forgotten), 1 nothing kept with the reason,
/// 2 a wrong command line; a kept correction is in the user's configuration under the device.
void TestOutputCalibration::commandLineKeepsAndForgets()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, source);
    QFETCH(bool, keptBefore);
    QFETCH(int, status);
    QFETCH(bool, keptAfter);
    QFETCH(QString, says);
    QVERIFY(pactl({QStringLiteral("set-default-sink"), slowSink}));
    QVERIFY(pactl({QStringLiteral("set-default-source"), source}));
    const QTemporaryDir config;
    OutputCorrections corrections(config.filePath(QStringLiteral("ubrin-test/sorties.conf")));
    if (keptBefore) {
        QVERIFY(corrections.store(slowSink, OutputCorrection{.correctionMs = 42.0}));
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("UBRIN_SOUND"),
                       onPipeWire() ? QStringLiteral("pipewire") : QStringLiteral("pulse"));
    program.setProcessEnvironment(environment);
    QString said;
    // As above: a test device that missed a cycle under load makes the beeps disagree.
    for (int round = 1; round <= roundsUnderLoad; ++round) {
        program.start(QStringLiteral(UBRIN_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(60000));
        said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        qInfo("%s", qPrintable(said));
        if (!said.contains(QStringLiteral("ne concordent pas"))) {
            break;
        }
    }
    QCOMPARE(program.exitCode(), status);
    QVERIFY2(said.contains(says), qPrintable(said));
    const std::optional<OutputCorrection> kept = corrections.find(slowSink);
    QCOMPARE(kept.has_value(), keptAfter);
    if (kept && !keptBefore) {
        QVERIFY2(std::abs(kept->correctionMs - slowDelayMs) < 10.0, qPrintable(said));
    }
}

QTEST_GUILESS_MAIN(TestOutputCalibration)
#include "tst_outputcalibration.moc"
