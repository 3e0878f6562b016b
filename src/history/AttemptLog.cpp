// SPDX-License-Identifier: GPL-3.0-or-later
#include "AttemptLog.h"

#include "SystemError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ubrin::history {

namespace {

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
    return appendLine(formatAttemptLine(entry));
}

std::optional<QString> AttemptLog::setAside(const AttemptEntry &entry) const
{
    return appendLine(formatSetAsideLine(entry));
}

std::optional<QString> AttemptLog::appendLine(const QByteArray &line) const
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
    // Another copy of the program may append at the same moment: the check for an empty file
    // and the write go together, so that there is one header and no line is cut by the other.
    int locked;
    do {
        locked = ::flock(file.fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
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
    out.append(line);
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
