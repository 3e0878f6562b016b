// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneClip.h"
#include "ToneWave.h"

#include <QTest>
#include <QtEndian>

using namespace ubrin;

namespace {

// Takes the bytes by value and writes into that copy, so one good wave can serve every row. The
// offset must leave two bytes inside the array.
QByteArray withField16(QByteArray wave, int offset, qint16 value)
{
    qToLittleEndian(value, wave.data() + offset);
    return wave;
}

QByteArray withField32(QByteArray wave, int offset, qint32 value)
{
    qToLittleEndian(value, wave.data() + offset);
    return wave;
}

} // namespace

// Parses waves made by toneWaveBytes(), first intact, then with one thing broken per row, so that
// each rejection has a single cause.
class TestToneClip : public QObject
{
    Q_OBJECT

private slots:
    void builtToneIsPlayedAsWritten();
    void leftoverTailIsNoPartOfTheTone();
    void rejectsWhatIsNoMonoPcm16_data();
    void rejectsWhatIsNoMonoPcm16();
};

void TestToneClip::builtToneIsPlayedAsWritten()
{
    const QByteArray wave = toneWaveBytes(3000, 3000);
    const std::optional<ToneClip> clip = parseToneClip(wave);
    QVERIFY(clip);
    QCOMPARE(clip->sampleRate, 22050);
    QCOMPARE(clip->pcm, wave.mid(44));
}

void TestToneClip::leftoverTailIsNoPartOfTheTone()
{
    const QByteArray wave = toneWaveBytes(3000, 3000);
    // The clip must end where the header's data size says, not where the bytes end.
    const std::optional<ToneClip> clip = parseToneClip(wave + QByteArray(1000, '\x7f'));
    QVERIFY(clip);
    QCOMPARE(clip->pcm, wave.mid(44));
}

void TestToneClip::rejectsWhatIsNoMonoPcm16_data()
{
    QTest::addColumn<QByteArray>("wave");
    // 100 samples of 2 bytes give 200 bytes of data: 202 claims one sample too many, and 199
    // splits the last one.
    const QByteArray good = toneWaveBytes(3000, 100);
    QTest::newRow("empty") << QByteArray();
    // One byte less than the 44 of a whole header.
    QTest::newRow("header cut short") << good.left(43);
    QTest::newRow("not riff") << QByteArray("RIFX") + good.mid(4);
    // Offset 20 holds the format tag, which is 1 for PCM.
    QTest::newRow("compressed") << withField16(good, 20, 3);
    QTest::newRow("stereo") << withField16(good, 22, 2);
    QTest::newRow("8-bit") << withField16(good, 34, 8);
    QTest::newRow("no rate") << withField32(good, 24, 0);
    QTest::newRow("data past the end") << withField32(good, 40, 202);
    QTest::newRow("half a sample") << withField32(good, 40, 199);
}

void TestToneClip::rejectsWhatIsNoMonoPcm16()
{
    QFETCH(QByteArray, wave);
    QVERIFY(!parseToneClip(wave));
}

QTEST_MAIN(TestToneClip)
#include "tst_toneclip.moc"
