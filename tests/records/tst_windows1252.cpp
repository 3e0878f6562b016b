// SPDX-License-Identifier: GPL-3.0-or-later
#include "Windows1252.h"

#include <QStringDecoder>
#include <QTest>

using namespace ubrin;

// Checks that canEncode, encodeLossy and decode agree with each other about which characters have
// a byte. Each data slot fills the rows for the test of the same name: texts that fit must convert
// exactly in both directions, while the others must be refused by canEncode and still give bytes
// with question marks from encodeLossy. The last two tests build their own bytes, one to prove
// that no byte value is lost on a round trip, the other to compare decode with Qt's decoder.
class TestWindows1252 : public QObject
{
    Q_OBJECT
private slots:
    void encodesFrenchTexts_data();
    void encodesFrenchTexts();
    void refusesWhatTheCodePageLacks_data();
    void refusesWhatTheCodePageLacks();
    void everyByteReadsAndWritesBack();
    void agreesWithThePlatformCodec();
};

void TestWindows1252::encodesFrenchTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Réelle") << QStringLiteral("Réelle") << QByteArray("\x52\xE9\x65\x6C\x6C\x65");
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("oe ligature") << QStringLiteral("Œuf cœur")
                                 << QByteArray("\x8C"
                                               "uf c\x9C"
                                               "ur");
    QTest::newRow("y diaeresis") << QStringLiteral("Ÿÿ") << QByteArray("\x9F\xFF");
    QTest::newRow("ascii") << QStringLiteral("Jo, 12") << QByteArray("Jo, 12");
}

void TestWindows1252::encodesFrenchTexts()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QVERIFY(windows1252::canEncode(text));
    QCOMPARE(windows1252::encodeLossy(text), bytes);
    QCOMPARE(windows1252::decode(bytes), text);
}

void TestWindows1252::refusesWhatTheCodePageLacks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("lossy");
    // The literal is split because d is a hex digit and would be drawn into the escape \xF3. The ó
    // has a byte, so just Ł and ź turn into question marks.
    QTest::newRow("L stroke") << QStringLiteral("Łódź")
                              << QByteArray("?\xF3"
                                            "d?");
    // Byte 80 is the euro sign, so U+0080 must not slip through as the byte of the same number.
    QTest::newRow("C1 control without byte") << QString(QChar(0x0080)) << QByteArray("?");
    // The emoji is a surrogate pair in UTF-16, and each half gives its own question mark.
    QTest::newRow("outside the BMP") << QStringLiteral("a😀") << QByteArray("a??");
    QTest::newRow("cyrillic") << QStringLiteral("Жан") << QByteArray("???");
}

void TestWindows1252::refusesWhatTheCodePageLacks()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, lossy);
    QVERIFY(!windows1252::canEncode(text));
    QCOMPARE(windows1252::encodeLossy(text), lossy);
}

void TestWindows1252::everyByteReadsAndWritesBack()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QString text = windows1252::decode(all);
    // One UTF-16 unit per byte, including the five bytes that the code page leaves undefined.
    QCOMPARE(text.size(), 256);
    QVERIFY(windows1252::canEncode(text));
    QCOMPARE(windows1252::encodeLossy(text), all);
}

void TestWindows1252::agreesWithThePlatformCodec()
{
    QStringDecoder platform("windows-1252");
    if (!platform.isValid()) {
        QSKIP("this Qt has no Windows-1252 codec to compare with");
    }
    for (int b = 0; b < 256; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            continue; // undefined in the code page; codecs differ on them
        }
        const QByteArray byte(1, static_cast<char>(b));
        QCOMPARE(windows1252::decode(byte), platform.decode(byte));
    }
}

QTEST_MAIN(TestWindows1252)
#include "tst_windows1252.moc"
