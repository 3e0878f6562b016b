// SPDX-License-Identifier: GPL-3.0-or-later
// Prints a records file unscrambled, as UTF-8 text, so that the end-to-end tests read what the
// program stored through the program's own scrambler and code page. With --scramble, does the
// reverse: a UTF-8 text file becomes a records file, for a scenario that needs given records.

#include "Scrambler.h"
#include "Windows1252.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool scramble = argc == 3 && std::strcmp(argv[1], "--scramble") == 0;
    if (argc != 2 && !scramble) {
        std::fprintf(stderr, "usage: %s [--scramble] RECORDS-FILE\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[argc - 1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[argc - 1], qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray out =
        scramble ? ubrin::crypt_decrypt(
                       ubrin::windows1252::encodeLossy(QString::fromUtf8(file.readAll())))
                 : ubrin::windows1252::decode(ubrin::crypt_decrypt(file.readAll())).toUtf8();
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
