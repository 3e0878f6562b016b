// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scrambler.h"

#include <QTest>

using namespace ubrin;

class TestScrambler : public QObject
{
    Q_OBJECT
private slots:
    void twiceGivesTheBytesBack_data();
    void twiceGivesTheBytesBack();
    void repeatsEveryEightBytes();
    void masksStayTheSameAcrossVersions();
};

namespace {
QByteArray everyByteValue()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.append(static_cast<char>(b));
    }
    return bytes;
}
} // namespace

void TestScrambler::twiceGivesTheBytesBack_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("zeros") << QByteArray(19, '\0');
    QTest::newRow("FF") << QByteArray(17, '\xFF');
    QTest::newRow("above 7F") << QByteArray("R\xE9"
                                            "elle \x80\x9F\xA0");
    QTest::newRow("default line") << QByteArray("\"...\",5,\"\",\r\n");
    QTest::newRow("every value") << everyByteValue();
}

void TestScrambler::twiceGivesTheBytesBack()
{
    QFETCH(QByteArray, plain);
    const QByteArray scrambled = crypt_decrypt(plain);
    QCOMPARE(scrambled.size(), plain.size());
    if (plain.size() >= 8) {
        QVERIFY(scrambled != plain);
    }
    QCOMPARE(crypt_decrypt(scrambled), plain);
}

void TestScrambler::repeatsEveryEightBytes()
{
    // Whatever a byte holds, positions k and k + 8 are changed by the same mask.
    const QByteArray plain = everyByteValue();
    const QByteArray scrambled = crypt_decrypt(plain);
    for (qsizetype i = 0; i + 8 < plain.size(); ++i) {
        QCOMPARE(scrambled[i] ^ plain[i], scrambled[i + 8] ^ plain[i + 8]);
    }
    // ...and the eight masks are not all one value, so it is a table and not a single key.
    QSet<char> masks;
    for (qsizetype i = 0; i < 8; ++i) {
        masks.insert(static_cast<char>(scrambled[i] ^ plain[i]));
    }
    QCOMPARE(masks.size(), 8);
}

void TestScrambler::masksStayTheSameAcrossVersions()
{
    // Files written by earlier runs must stay readable: the scrambled default line is fixed.
    const QByteArray plainLine("\"...\",5,\"\",\r\n");
    const QByteArray expected("\x85\x12\x70\xFF\x4A\xBF\x1E\xDA\x85\x1E\x72\xDC\x62");
    QCOMPARE(crypt_decrypt(plainLine), expected);
}

QTEST_MAIN(TestScrambler)
#include "tst_scrambler.moc"
