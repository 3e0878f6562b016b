// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordsLoadCheck.h"
#include "Scrambler.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The fuzzers' seed corpus, and what they found, through the same check as the fuzzers: every
// file loads, and every save of what it loaded reads back the same. Run with the unit suite, so
// the sanitizer build sees them too.
class TestFuzzCorpus : public QObject
{
    Q_OBJECT
private slots:
    void loadSaveAndReload_data();
    void loadSaveAndReload();
};

void TestFuzzCorpus::loadSaveAndReload_data()
{
    QTest::addColumn<QByteArray>("fileBytes");
    const QDir corpus(QStringLiteral(UBRIN_FUZZ_CORPUS));
    const QFileInfoList files = corpus.entryInfoList(QDir::Files);
    QVERIFY2(!files.isEmpty(), qPrintable(corpus.path()));
    for (const QFileInfo &info : files) {
        QFile file(info.absoluteFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QTest::newRow(qPrintable(info.fileName())) << bytes;
        // The same file left plain, as an interrupted save of old would leave it.
        QTest::newRow(qPrintable(info.fileName() + u", left plain")) << ubrin::crypt_decrypt(bytes);
    }
}

void TestFuzzCorpus::loadSaveAndReload()
{
    QFETCH(QByteArray, fileBytes);
    const QString problem = ubrin::fuzzing::checkRecordsLoad(fileBytes);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
