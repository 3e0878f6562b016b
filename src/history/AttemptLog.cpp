// SPDX-License-Identifier: GPL-3.0-or-later
#include "AttemptLog.h"

#include "SystemError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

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
    return appendLine([&entry](const Columns &form) { return formatAttemptLine(entry, form); });
}

std::optional<QString> AttemptLog::setAside(const AttemptEntry &entry) const
{
    return appendLine([&entry](const Columns &form) { return formatSetAsideLine(entry, form); });
}

std::optional<QString> AttemptLog::restore(const AttemptEntry &entry) const
{
    return appendLine([&entry](const Columns &form) { return formatRestoredLine(entry, form); });
}

Columns fileForm(QByteArrayView head)
{
    const QByteArrayView byteOrderMark("\xef\xbb\xbf");
    if (head.startsWith(byteOrderMark)) {
        head = head.sliced(byteOrderMark.size());
    }
    const qsizetype lf = head.indexOf('\n');
    if (lf < 0) {
        // No whole first line: a header cut by a kill, or no header at all.
        return Columns();
    }
    return Columns::fromHeader(head.first(lf)).value_or(Columns());
}

std::optional<QString>
AttemptLog::appendLine(const std::function<QByteArray(const Columns &)> &lineInForm) const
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
        // A new file: its header, then the line as that header lays it out.
        out.append(headerLine).append('\n');
        out.append(lineInForm(fileForm(out)));
    } else {
        // The lines go in the form the file's header gives: its columns in its order, its
        // separator, decimal mark and line end, so that a file a user edited stays readable.
        char last = '\n';
        QByteArray head(maxHeaderBytes, Qt::Uninitialized);
        const int readable = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
        ssize_t got = -1;
        if (readable >= 0) {
            got = ::pread(readable, head.data(), std::size_t(head.size()), 0);
            if (::pread(readable, &last, 1, status.st_size - 1) != 1) {
                last = '\n';
            }
            ::close(readable);
        }
        head.truncate(std::max<ssize_t>(got, 0));
        const Columns form = fileForm(head);
        // A line cut by a kill or a full disk ends without its LF: start afresh after it.
        if (last != '\n') {
            out.append(form.crlf ? "\r\n" : "\n");
        }
        out.append(lineInForm(form));
    }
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
