#include "AttemptLog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ubrin::history {

namespace {

/// Why a write failed, in French for the usual reasons; the system's words for the others.
QString systemError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("disque plein");
    case EISDIR:
        return QStringLiteral("c'est un dossier");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("dossier introuvable");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

/// Closes the descriptor on every path out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

std::optional<QString> AttemptLog::append(const AttemptEntry &entry) const
{
    const QByteArray encoded = QFile::encodeName(m_path);
    Descriptor file{::open(encoded.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)};
    if (file.fd < 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        file.fd = ::open(encoded.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (file.fd < 0) {
        return systemError(errno);
    }
    struct stat status
    {
    };
    if (::fstat(file.fd, &status) != 0) {
        return systemError(errno);
    }
    QByteArray out;
    if (status.st_size == 0) {
        out.append(headerLine).append('\n');
    } else {
        // A line cut by a kill or a full disk ends without its LF: start afresh after it.
        char last = '\n';
        const int readable = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
        if (readable >= 0) {
            if (::pread(readable, &last, 1, status.st_size - 1) != 1) {
                last = '\n';
            }
            ::close(readable);
        }
        if (last != '\n') {
            out.append('\n');
        }
    }
    out.append(formatAttemptLine(entry));
    ssize_t written;
    do {
        written = ::write(file.fd, out.constData(), static_cast<size_t>(out.size()));
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        return systemError(errno);
    }
    if (written != out.size()) {
        // A short write to a regular file means the disk is full.
        return systemError(ENOSPC);
    }
    return std::nullopt;
}

QString defaultHistoryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/attempts.csv");
}

} // namespace ubrin::history
