// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeferredToneOutput.h"

#include <QTest>

using namespace ubrin;

namespace {

/// What the real output was told, kept by the test after the output is gone.
struct Heard
{
    int builds = 0;
    QStringList toneFiles;
    QStringList calls;
};

class RecordingTone final : public ToneOutput
{
public:
    explicit RecordingTone(Heard &heard) : m_heard(heard) {}
    QString name() const override
    {
        m_heard.calls << QStringLiteral("name");
        return QStringLiteral("pulse");
    }
    void toneFileBuilt(const QString &path) override { m_heard.toneFiles << path; }
    void warmUp() override { m_heard.calls << QStringLiteral("warmUp"); }
    ToneStart sndPlaySoundA(const QString &, unsigned) override
    {
        m_heard.calls << QStringLiteral("sndPlaySoundA");
        return ToneStart::failed(ToneFailure::Refused);
    }
    std::optional<ToneFailure> missing() override
    {
        m_heard.calls << QStringLiteral("missing");
        return ToneFailure::NoServer;
    }
    std::optional<OutputUse> currentOutput() override
    {
        m_heard.calls << QStringLiteral("currentOutput");
        return OutputUse{.key = QStringLiteral("sink")};
    }
    void rest() override { m_heard.calls << QStringLiteral("rest"); }

private:
    Heard &m_heard;
};

} // namespace

class TestDeferredToneOutput : public QObject
{
    Q_OBJECT
private slots:
    void firstCallBuildsOnlyWhenItNeedsTheOutput_data();
    void firstCallBuildsOnlyWhenItNeedsTheOutput();
};

void TestDeferredToneOutput::firstCallBuildsOnlyWhenItNeedsTheOutput_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("builds");
    // Before any of these the program built its tone file: the output must get it, whichever
    // call builds it, or every beep would fail for want of a tone.
    QTest::newRow("name (the history's sound column)") << QStringLiteral("name") << true;
    QTest::newRow("missing (a first press)") << QStringLiteral("missing") << true;
    QTest::newRow("warmUp") << QStringLiteral("warmUp") << true;
    QTest::newRow("sndPlaySoundA") << QStringLiteral("sndPlaySoundA") << true;
    QTest::newRow("currentOutput (Sortie son)") << QStringLiteral("currentOutput") << true;
    // The start's restart rests the output: nothing plays yet, nothing asks the server.
    QTest::newRow("rest") << QStringLiteral("rest") << false;
}

void TestDeferredToneOutput::firstCallBuildsOnlyWhenItNeedsTheOutput()
{
    QFETCH(QString, call);
    QFETCH(bool, builds);
    Heard heard;
    DeferredToneOutput tone([&heard]() -> std::unique_ptr<ToneOutput> {
        ++heard.builds;
        return std::make_unique<RecordingTone>(heard);
    });
    const QString path = QStringLiteral("tempSound.wav");
    tone.toneFileBuilt(path);
    QCOMPARE(heard.builds, 0);

    if (call == u"name") {
        QCOMPARE(tone.name(), QStringLiteral("pulse"));
    } else if (call == u"missing") {
        QCOMPARE(tone.missing(), std::optional(ToneFailure::NoServer));
    } else if (call == u"warmUp") {
        tone.warmUp();
    } else if (call == u"sndPlaySoundA") {
        const ToneStart start = tone.sndPlaySoundA(path, SND_ASYNC);
        QVERIFY(!start.played());
        QCOMPARE(start.failure(), ToneFailure::Refused);
    } else if (call == u"currentOutput") {
        QCOMPARE(tone.currentOutput().value_or(OutputUse{}).key, QStringLiteral("sink"));
    } else {
        tone.rest();
    }
    QCOMPARE(tone.isBuilt(), builds);
    QCOMPARE(heard.calls, builds ? QStringList{call} : QStringList{});

    tone.output();
    tone.output();
    QCOMPARE(heard.builds, 1);
    QCOMPARE(heard.toneFiles, QStringList{path});
    // Once built, a rest reaches it, and a rebuilt tone file too.
    tone.rest();
    tone.toneFileBuilt(path);
    QCOMPARE(heard.calls.last(), QStringLiteral("rest"));
    QCOMPARE(heard.toneFiles, (QStringList{path, path}));
}

QTEST_APPLESS_MAIN(TestDeferredToneOutput)
#include "tst_deferredtoneoutput.moc"
