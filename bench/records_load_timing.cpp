// SPDX-License-Identifier: GPL-3.0-or-later
// Times the load of hostile records files through the program's own load (RecordsFile), and
// prints the median and the slowest of many loads per file. Not a test: a figure for the report.
//   records_load_timing [DIR...]   also times every file in each DIR (e.g. a fuzzing corpus)
#include "RecordsFile.h"
#include "Scrambler.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace ubrin;

namespace {

// Kept above zero, since timeLoads reads the middle and last elements of the sorted times without
// checking for an empty list.
constexpr int loadsPerFile = 200;
// The cast comes before the shift, so the arithmetic is done in 64 bits.
constexpr qint64 oneGiB = qint64(1) << 30;

struct Figures
{
    double medianMs = 0;
    double slowestMs = 0;
};

// Loads the same path over and over through one RecordsFile and times each call alone, so building
// the object and storing the result stay out of the figures. The times are sorted in ascending
// order: with 200 loads the median is element 100, the upper of the two middle ones, and the
// slowest is the last.
Figures timeLoads(const QString &path)
{
    std::vector<double> ms;
    RecordsFile records(path);
    for (int i = 0; i < loadsPerFile; ++i) {
        const auto start = std::chrono::steady_clock::now();
        records.load_Record();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void report(const QString &what, const QString &path)
{
    const Figures figures = timeLoads(path);
    std::printf("%-44s median %8.3f ms   slowest %8.3f ms\n", qUtf8Printable(what),
                figures.medianMs, figures.slowestMs);
}

// Replaces the file with the given bytes, then stretches it to sparseSize when that is not zero.
// The resize has to follow the write: it leaves the bytes at the front and a hole behind them.
// False means that the open, the write or the resize failed.
bool writeFile(const QString &path, const QByteArray &bytes, qint64 sparseSize = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        return false;
    }
    return sparseSize == 0 || file.resize(sparseSize);
}

QByteArray randomBytes(qsizetype size)
{
    // The buffer starts uninitialized because the loop overwrites each byte with a value from 0 to
    // 255.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) {
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("UbrinDta"));
    // The literal is split after the second \xE9 because a hex escape takes in every hex digit
    // that follows, and the "e" of "elle" is one. In the first name a quote follows, which ends
    // the escape.
    const QByteArray lines = "\"Zo\xE9\",0.25,#2024-03-07#,\"R\xE9"
                             "elle\"\r\n" +
                             QByteArray("\"...\",5,\"\",\r\n").repeated(4);
    const qsizetype full = maxRecordsFileRead;

    struct Case
    {
        const char *what;
        QByteArray bytes;
        qint64 sparseSize = 0;
    };
    // The long cases subtract their prefix so that each comes to exactly full bytes: "A", takes 4
    // and "A",1, takes 6. The plain case repeats whole 86-byte blocks and rounds down: at 65536
    // bytes, 762 copies give 65532.
    const std::vector<Case> cases = {
        {"records", crypt_decrypt(lines)},
        {"records, then a 1 GiB hole (sparse)", crypt_decrypt(lines), oneGiB},
        {"1 GiB hole (sparse)", {}, oneGiB},
        {"64 KiB: a name never closed", crypt_decrypt(QByteArray('"' + QByteArray(full - 1, 'a')))},
        {"64 KiB: a time of 64 Ki digits",
         crypt_decrypt(QByteArray("\"A\"," + QByteArray(full - 4, '7')))},
        {"64 KiB: a date never closed",
         crypt_decrypt(QByteArray("\"A\",1," + QByteArray(full - 6, '#')))},
        {"64 KiB: blanks", crypt_decrypt(QByteArray(full, ' '))},
        {"64 KiB: line ends", crypt_decrypt(QByteArray("\r\n").repeated(full / 2))},
        {"64 KiB: random bytes", randomBytes(full)},
        {"64 KiB: left plain", lines.repeated(full / lines.size())},
    };
    for (const Case &c : cases) {
        if (!writeFile(path, c.bytes, c.sparseSize)) {
            std::fprintf(stderr, "cannot write %s\n", c.what);
            return 1;
        }
        report(QString::fromUtf8(c.what), path);
    }

    // The directory and the pipe take the same name as the file before them, so each must be
    // removed before the next can be made.
    QFile::remove(path);
    QDir(dir.path()).mkdir(QStringLiteral("UbrinDta"));
    report(QStringLiteral("a directory"), path);
    QDir(dir.path()).rmdir(QStringLiteral("UbrinDta"));
    // Nothing here opens the pipe for writing, so a load that opened it in blocking mode would
    // wait forever. Where the pipe can't be made, the case is left out.
    if (mkfifo(QFile::encodeName(path).constData(), 0600) == 0) {
        report(QStringLiteral("a named pipe"), path);
        QFile::remove(path);
    }

    // Every file of the given folders, and the slowest of them.
    for (int i = 1; i < argc; ++i) {
        const QDir corpus(QString::fromLocal8Bit(argv[i]));
        // Starts at zero, so a folder without files prints a count of 0, an empty name and zero
        // times. On a tie the file met first stays.
        Figures worst;
        QString worstName;
        int count = 0;
        // Files are timed where they lie, and subfolders are not entered.
        for (const QFileInfo &info : corpus.entryInfoList(QDir::Files)) {
            const Figures figures = timeLoads(info.absoluteFilePath());
            if (figures.slowestMs > worst.slowestMs) {
                worst = figures;
                worstName = info.fileName();
            }
            ++count;
        }
        std::printf("%s: %d files, slowest %s: median %.3f ms, slowest %.3f ms\n", argv[i], count,
                    qUtf8Printable(worstName), worst.medianMs, worst.slowestMs);
    }
    return 0;
}
