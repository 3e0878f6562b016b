// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

/// The real program's command line: what it refuses, and that a refusal starts nothing.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void refusedBeforeAnythingStarts_data();
    void refusedBeforeAnythingStarts();
    void acceptedBesideTheToolkitsOwn_data();
    void acceptedBesideTheToolkitsOwn();

private:
    // The status stays -1 unless the program ends by itself with a normal exit. A crash, a
    // time-out or a missing temporary folder therefore cannot match the 0, 1 or 2 the tests
    // expect.
    struct Run
    {
        int status = -1;
        QString said;
        QStringList left; ///< what the run left in its folders
    };
    /// The program on a screen of its own (offscreen): a line that were not refused would show
    /// the window and build the tone file, and would not end by itself.
    static Run run(const QStringList &arguments);
};

TestCommandLine::Run TestCommandLine::run(const QStringList &arguments)
{
    Run result;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return result;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // The runtime folder, the data folder and the working directory are all this one temporary
    // folder, so a file written to any of the three shows up in the listing below.
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    env.insert(u"XDG_DATA_HOME"_s, dir.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(UBRIN_PROGRAM), arguments);
    if (!program.waitForFinished(10000)) {
        // The second wait lets the killed process end before program and dir are destroyed.
        program.kill();
        program.waitForFinished();
        result.said = u"still running after 10 s"_s;
        return result;
    }
    // An exit code means nothing after a crash, so a crash keeps -1.
    result.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    result.said = QString::fromUtf8(program.readAllStandardError());
    // Listed before returning, because the destructor of dir removes the folder.
    result.left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    return result;
}

// The column named is text the error line must contain: the offending word, or a whole phrase when
// the option is known but used without --stats.
void TestCommandLine::refusedBeforeAnythingStarts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("an unknown option") << QStringList{u"--bogus"_s} << u"--bogus"_s;
    QTest::newRow("an unknown one-letter option") << QStringList{u"-x"_s} << u"-x"_s;
    // A valid option in front must not hide the unknown one, so the message has to name --bogus.
    QTest::newRow("unknown beside --stats")
        << QStringList{u"--stats"_s, u"--bogus"_s} << u"--bogus"_s;
    QTest::newRow("--periode without --stats")
        << QStringList{u"--periode"_s, u"7j"_s} << u"--periode ne sert qu'avec --stats"_s;
    QTest::newRow("--comparer without --stats")
        << QStringList{u"--comparer"_s, u"precedente"_s} << u"--comparer ne sert qu'avec --stats"_s;
    QTest::newRow("--periode without its value")
        << QStringList{u"--stats"_s, u"--periode"_s} << u"--periode"_s;
    QTest::newRow("a word that is no option") << QStringList{u"records"_s} << u"records"_s;
}

void TestCommandLine::refusedBeforeAnythingStarts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const Run result = run(arguments);
    QCOMPARE(result.status, 2);
    // The message ends with a line break; skipping empty parts makes one line count as 1, not 2.
    // The size check also protects the calls to first() after it.
    const QStringList lines = result.said.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"ubrin-test : "_s) && lines.first().contains(named) &&
                 lines.first().contains(u"--help"_s),
             qPrintable(lines.first()));
    QVERIFY2(result.left.isEmpty(), qPrintable(result.left.join(u", "_s)));
}

void TestCommandLine::acceptedBesideTheToolkitsOwn_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("-platform and -style before --version")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"-style"_s, u"fusion"_s, u"--version"_s}
        << 0;
    QTest::newRow("--platform=offscreen before --help")
        << QStringList{u"--platform=offscreen"_s, u"--help"_s} << 0;
    // No history yet: --stats says so, status 1; the period was taken.
    QTest::newRow("--stats --periode 7j")
        << QStringList{u"--stats"_s, u"--periode"_s, u"7j"_s} << 1;
}

void TestCommandLine::acceptedBesideTheToolkitsOwn()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    const Run result = run(arguments);
    // Checked before the status, so that a refusal fails with the program's own words shown.
    QVERIFY2(!result.said.contains(u"voir ubrin-test --help"_s), qPrintable(result.said));
    QCOMPARE(result.status, status);
}

// This process needs no screen, since the windows belong to the program it starts.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
