// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"
#include "ProgramParts.h"
#include "PulseToneOutput.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

using namespace ubrin;

namespace {

// Both names are looked up in the test's temporary directory: each test makes that one directory
// the program's working directory and its XDG_RUNTIME_DIR.
const QString toneFile = QStringLiteral("tempSound.wav");
const QString lockFile = QStringLiteral("ubrin-test.lock");

/// The real program, without any display in its environment.
QProcess *withoutDisplay(const QString &workDir, QObject *parent)
{
    // Owned by the parent, so the callers never delete it. It is returned configured but not
    // started, which leaves room to set arguments first.
    auto *program = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform variable goes too: one inherited from the test run, such as offscreen, would
    // let the toolkit start without any screen. The rest of the environment is kept.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), workDir);
    program->setProcessEnvironment(env);
    program->setWorkingDirectory(workDir);
    program->setProgram(QStringLiteral(UBRIN_PROGRAM));
    return program;
}

/// The program as a user starts it, in folder: its tone file and its lock go there.
[[noreturn]] void runProgramIn(const QString &folder, ProgramChoices choices)
{
    if (!QDir::setCurrent(folder)) {
        std::_Exit(2);
    }
    qputenv("XDG_RUNTIME_DIR", folder.toLocal8Bit());
    char name[] = "ubrin-test";
    char *argv[] = {name, nullptr};
    runProgram(1, argv, std::move(choices));
}

} // namespace

/// How a session's end and a missing display end the program.
class TestSessionEnd : public QObject
{
    Q_OBJECT
private slots:
    void noDisplay();
    void commandLineAnswersWithoutDisplay_data();
    void commandLineAnswersWithoutDisplay();
    void sessionManagerQuitWhileDisabled();
    void secondCopyNeverAsksTheSoundServer();
    void soundServerAskedOnceTheWindowIsShown();
};

void TestSessionEnd::noDisplay()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess *program = withoutDisplay(dir.path(), this);
    program->start();
    QVERIFY(program->waitForFinished(10000));
    // Qt aborts when it finds no usable platform, and that would count as a crash. A normal exit
    // with status 1 shows that the program noticed the missing display itself.
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 1);
    const QStringList said =
        QString::fromUtf8(program->readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    // One line in all: the program's own message, with none from the toolkit beside it.
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(QStringLiteral("aucun écran")), qPrintable(said.first()));
    QVERIFY2(!QFile::exists(dir.filePath(toneFile)), "the window's start-up ran");
    QVERIFY(!QFile::exists(dir.filePath(lockFile)));
}

void TestSessionEnd::commandLineAnswersWithoutDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("answer");
    // The help text is recognised by its mention of the other option.
    QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("--version");
    QTest::newRow("--version") << QStringLiteral("--version") << QStringLiteral("ubrin-test ");
}

void TestSessionEnd::commandLineAnswersWithoutDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, answer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess *program = withoutDisplay(dir.path(), this);
    program->setArguments({option});
    program->start();
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitCode(), 0);
    QVERIFY(QString::fromUtf8(program->readAllStandardOutput()).contains(answer));
}

void TestSessionEnd::sessionManagerQuitWhileDisabled()
{
    // The session manager's end reaches the program as the application's quit. The main window
    // is disabled, as behind the name dialog (which only OK closes), so it refuses to close.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int code = testing::runInChild(
        [&dir]() -> int {
            ProgramChoices choices;
            choices.tone = [](const Clock &) {
                // Built in the event loop's first turn, once the window is shown.
                QTimer::singleShot(0, [] {
                    QWidget *main = nullptr;
                    for (QWidget *window : QApplication::topLevelWidgets()) {
                        if (window->objectName() == u"Form1") {
                            main = window;
                        }
                    }
                    if (main == nullptr || !QFile::exists(toneFile) || !QFile::exists(lockFile)) {
                        std::_Exit(3);
                    }
                    main->setEnabled(false);
                    QCoreApplication::quit();
                    // Still here: the quit was refused.
                    QTimer::singleShot(1000, [] { std::_Exit(5); });
                });
                return std::make_unique<PulseToneOutput>();
            };
            runProgramIn(dir.path(), std::move(choices));
        },
        false);
    QCOMPARE(code, 0);
    QVERIFY2(!QFile::exists(dir.filePath(toneFile)), "the tone file was left behind");
    QVERIFY2(!QFile::exists(dir.filePath(lockFile)), "the lock was left behind");
}

void TestSessionEnd::secondCopyNeverAsksTheSoundServer()
{
    // This test holds the lock as a running copy does; the child starts as a second copy. Its
    // tone output, the part that asks the sound server, must never be built: the copy ends
    // first, silently.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SingleInstance first(dir.filePath(lockFile));
    QVERIFY(first.tryAcquire());
    constexpr int toneOutputBuilt = 7;
    const int code = testing::runInChild(
        [&dir]() -> int {
            ProgramChoices choices;
            choices.tone = [](const Clock &) -> std::unique_ptr<ToneOutput> {
                std::_Exit(toneOutputBuilt);
            };
            choices.historyPath = dir.filePath(QStringLiteral("attempts.csv"));
            runProgramIn(dir.path(), std::move(choices));
        },
        false);
    QVERIFY2(code != toneOutputBuilt, "the second copy built its tone output");
    QCOMPARE(code, 0);
    QVERIFY2(!QFile::exists(dir.filePath(toneFile)), "the second copy built the tone file");
    QVERIFY2(first.holdsLock() && QFile::exists(dir.filePath(lockFile)),
             "the second copy took or removed the first one's lock");
}

void TestSessionEnd::soundServerAskedOnceTheWindowIsShown()
{
    // The tone output asks the sound server as it is built: at start-up, with no press (a server
    // that leaves when no client holds it is kept for the first test), yet after the window is
    // shown, whose first paint has no use for it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int builtBeforeTheWindow = 3;
    const int code = testing::runInChild(
        [&dir]() -> int {
            ProgramChoices choices;
            choices.tone = [](const Clock &) -> std::unique_ptr<ToneOutput> {
                const QWidgetList windows = QApplication::topLevelWidgets();
                const bool shown = std::any_of(windows.begin(), windows.end(), [](QWidget *w) {
                    return w->objectName() == u"Form1" && w->isVisible();
                });
                std::_Exit(shown ? 0 : builtBeforeTheWindow);
            };
            choices.historyPath = dir.filePath(QStringLiteral("attempts.csv"));
            // No press ever comes: an output built only at the first one would never be.
            alarm(20);
            runProgramIn(dir.path(), std::move(choices));
        },
        false);
    QVERIFY2(code != -1, "the tone output was not built without a press");
    QVERIFY2(code != builtBeforeTheWindow, "the sound server was asked before the window showed");
    QCOMPARE(code, 0);
}

// No application object is made in the test process. A process can have only one, and the program
// started in the child sets up its own.
QTEST_APPLESS_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
