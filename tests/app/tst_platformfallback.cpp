// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

/// The real program started with a platform of the user's that Qt cannot load (the Wayland
/// plugin is a package apart, and here no compositor answers): it falls back to X11 and says
/// so, or, with nothing to fall back on, ends with a French line; it never aborts.
class TestPlatformFallback : public QObject
{
    Q_OBJECT
private slots:
    void waylandChosenWithoutItsPlugin_data();
    void waylandChosenWithoutItsPlugin();
};

void TestPlatformFallback::waylandChosenWithoutItsPlugin_data()
{
    QTest::addColumn<bool>("x11");
    QTest::addColumn<QString>("said");
    QTest::newRow("X11 behind it: the window through X11") << true << u"la fenêtre passe par xcb"_s;
    QTest::newRow("nothing behind it: a French end") << false << u"aucune plateforme d'affichage"_s;
}

void TestPlatformFallback::waylandChosenWithoutItsPlugin()
{
    QFETCH(bool, x11);
    QFETCH(QString, said);
    if (x11 && qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the X display of tools/with-display.sh");
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    // No compositor there: the same end whether the plugin is installed or not.
    env.insert(u"WAYLAND_DISPLAY"_s, u"ubrin-no-compositor-0"_s);
    // The sound servers' sockets are looked for there: none, so the program plays silence.
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    env.insert(u"XDG_DATA_HOME"_s, dir.path());
    if (!x11) {
        env.remove(u"DISPLAY"_s);
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(UBRIN_PROGRAM));
    QVERIFY(program.waitForStarted());
    const QString toneFile = dir.filePath(u"tempSound.wav"_s);
    if (x11) {
        // The tone file is built by the window's start-up, once the toolkit runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(toneFile) || program.state() != QProcess::Running,
                                 20000);
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
    }
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Ended by SIGTERM as a session's end ends it: 128 + 15, after its end steps.
    QCOMPARE(program.exitCode(), x11 ? 143 : 1);
    const QString stderrText = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(stderrText.contains(said), qPrintable(stderrText));
    QVERIFY2(!stderrText.contains(u"Could not find the Qt platform plugin"_s) || !x11,
             qPrintable(stderrText));
    QVERIFY2(!QFile::exists(toneFile), "the end steps ran");
}

QTEST_GUILESS_MAIN(TestPlatformFallback)
#include "tst_platformfallback.moc"
