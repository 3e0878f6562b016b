// Prints a records file unscrambled, as UTF-8 text, so that the end-to-end tests read what the
// program stored through the program's own scrambler and code page.

#include "Scrambler.h"
#include "Windows1252.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RECORDS-FILE\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray plain = ubrin::crypt_decrypt(file.readAll());
    const QByteArray text = ubrin::windows1252::decode(plain).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
