// SPDX-License-Identifier: GPL-3.0-or-later
// `ubrin-test --stats --periode WORD` as a terminal user runs it: each word takes the attempts
// it names, from a history of two runs of the program.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// A line of the history: a reaction of delayMs that ended at when, in the run started at run.
QByteArray reactionAt(const QDateTime &when, const QDateTime &run, int delayMs)
{
    const auto stamp = [](const QDateTime &t) {
        return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs).toUtf8();
    };
    return stamp(when) + ",reaction," + QByteArray::number(delayMs) + ".000,Rapide,12,1.000,x," +
           stamp(run) + '\n';
}

/// The timed reactions count of the first block of the report (all modes).
int reactionsIn(const QString &report)
{
    for (const QString &line : report.split(u'\n')) {
        if (line.trimmed().startsWith(u"Réactions chronométrées (≥ 100 ms) :")) {
            return line.section(u':', 1).trimmed().toInt();
        }
    }
    return -1;
}

} // namespace

class StatsPeriodWordsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        const QString folder = m_home.filePath(QStringLiteral("Ubrin/ubrin-test"));
        QVERIFY(QDir().mkpath(folder));
        // Yesterday's run: three reactions; today's, later: two. Today's run is the last.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime yesterday = now.addDays(-1);
        QByteArray lines = "when,outcome,delay_ms,mode,max_wait_s,wait_s,sound,session\n";
        for (int i = 0; i < 3; ++i) {
            lines += reactionAt(yesterday.addSecs(i), yesterday.addSecs(-60), 300 + i);
        }
        QDateTime earlierToday = now.addSecs(-5);
        if (earlierToday.date() != now.date()) {
            earlierToday = QDateTime(now.date(), QTime(0, 0));
        }
        for (int i = 0; i < 2; ++i) {
            lines += reactionAt(earlierToday.addSecs(i), earlierToday.addSecs(-1), 200 + i);
        }
        QFile file(folder + QStringLiteral("/attempts.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(lines), lines.size());
    }

    void eachWordTakesItsAttempts_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("reactions");
        QTest::addColumn<QString>("period");
        QTest::newRow("tout") << u"tout"_qs << 5 << u"Période : Tous les essais"_qs;
        // Both spellings: the one a shell leaves alone, and the French one in quotes.
        QTest::newRow("aujourdhui") << u"aujourdhui"_qs << 2 << u"Période : Aujourd"_qs;
        QTest::newRow("aujourd'hui") << u"aujourd'hui"_qs << 2 << u"Période : Aujourd"_qs;
        // The last run, not the first.
        QTest::newRow("session") << u"session"_qs << 2 << u"Période : Session du "_qs;
    }
    void eachWordTakesItsAttempts()
    {
        QFETCH(QString, word);
        QFETCH(int, reactions);
        QFETCH(QString, period);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(QString::fromLatin1(name));
        }
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(UBRIN_PROGRAM),
                      {QStringLiteral("--stats"), QStringLiteral("--periode"), word});
        QVERIFY(program.waitForFinished(30000));
        const QString report = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(program.exitCode() == 0,
                 qPrintable(QString::fromUtf8(program.readAllStandardError())));
        QVERIFY2(report.contains(period), qPrintable(report));
        QCOMPARE(reactionsIn(report), reactions);
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(StatsPeriodWordsTest)
#include "tst_statsperiodwords.moc"
