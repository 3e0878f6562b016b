#include "ToneFile.h"

#include "ToneWave.h"

#include <QDir>
#include <QFile>

namespace ubrin {

namespace {

QString cannotBuild(const QString &path, const QString &reason)
{
    return QStringLiteral("Impossible de créer le fichier du bip « ") %
           QDir::toNativeSeparators(path) % QStringLiteral(" » : ") % reason;
}

bool writeAt(QFile &file, qint64 offset, const char *bytes, qint64 length)
{
    return file.seek(offset) && file.write(bytes, length) == length;
}

} // namespace

std::optional<QString> Constuction_Sound(int frHz, int nsamps, const QString &path)
{
    const QByteArray bytes = toneWaveBytes(frHz, nsamps);
    QFile file(path);
    // ReadWrite creates a missing file and, without Truncate, leaves a longer one's tail alone.
    if (!file.open(QIODevice::ReadWrite)) {
        return cannotBuild(path, file.errorString());
    }
    bool written = writeAt(file, 0, bytes.constData(), WaveHeader::size);
    for (qint64 at = WaveHeader::size; written && at < bytes.size(); at += 2) {
        written = writeAt(file, at, bytes.constData() + at, 2);
    }
    // A full disk may only show when the buffer goes out.
    written = written && file.flush();
    if (!written) {
        return cannotBuild(path, file.errorString());
    }
    file.close();
    return std::nullopt;
}

void deleteToneFile(const QString &path)
{
    QFile::remove(path);
}

} // namespace ubrin
