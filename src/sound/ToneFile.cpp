// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneFile.h"

#include "SystemError.h"
#include "ToneWave.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ubrin {

namespace {

QString cannotBuild(const QString &path, const QString &reason)
{
    return QStringLiteral("Impossible de créer le fichier du bip « ") %
           QDir::toNativeSeparators(path) % QStringLiteral(" » : ") % reason;
}

/// Which file a name stood for, so the deletion at exit can tell ours from one put in its place.
/// A file made after ours was removed may get the same inode: its size and times tell it apart.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};
    timespec changed = {};

    explicit FileIdentity(const struct stat &info)
        : device(info.st_dev), inode(info.st_ino), size(info.st_size), modified(info.st_mtim),
          changed(info.st_ctim)
    {
    }
    bool operator==(const FileIdentity &other) const
    {
        const auto same = [](const timespec &a, const timespec &b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return device == other.device && inode == other.inode && size == other.size &&
               same(modified, other.modified) && same(changed, other.changed);
    }
};

/// The tone files this process built, by the path it was given; one per run in the program.
QHash<QString, FileIdentity> &builtToneFiles()
{
    static QHash<QString, FileIdentity> files;
    return files;
}

/// An open tone file, or the system's reason why there is none.
struct OpenedToneFile
{
    int fd = -1;
    QString failure;
};

/// Opens path for reading and writing, creating it if needed and never truncating it, without
/// following a link at any moment. A symbolic link, or a regular file that has other names,
/// would make the tone overwrite someone else's file: that name is removed and a new file is
/// made in its place. Anything else that is not a regular file is refused.
OpenedToneFile openWithoutFollowing(const QByteArray &name)
{
    // O_NONBLOCK: a pipe of that name must not hold the start-up.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    bool replace = fd < 0 && errno == ELOOP; // a symbolic link
    struct stat info = {};
    if (fd >= 0) {
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            return {-1, systemError(error)};
        }
        if (!S_ISREG(info.st_mode)) {
            ::close(fd);
            return {-1, QStringLiteral("ce n'est pas un fichier ordinaire")};
        }
        if (info.st_nlink > 1) {
            ::close(fd);
            fd = -1;
            replace = true;
        }
    }
    if (replace) {
        if (::unlink(name.constData()) != 0) {
            return {-1, systemError(errno)};
        }
        // O_EXCL: if yet another link appeared in the meantime, fail rather than follow it.
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        return {-1, systemError(errno)};
    }
    return {fd, {}};
}

std::optional<FileIdentity> identityOf(int fd)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity(info);
}

} // namespace

std::optional<QString> Constuction_Sound(int frHz, int nsamps, const QString &path)
{
    const QByteArray bytes = toneWaveBytes(frHz, nsamps);
    const OpenedToneFile opened = openWithoutFollowing(QFile::encodeName(path));
    if (opened.fd < 0) {
        return cannotBuild(path, opened.failure);
    }
    QFile file;
    // QFile's own text of a failure is the C library's English: the number it leaves in errno is
    // told in French instead.
    if (!file.open(opened.fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        return cannotBuild(path, systemError(errno));
    }
    // The header and the samples in one write from the start, over the old bytes: the file is
    // opened without truncation. A full disk may only show when the buffer goes out.
    errno = 0;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        return cannotBuild(path, systemError(errno));
    }
    // Taken once the bytes are in, so a later look finds the file exactly as we left it.
    if (const std::optional<FileIdentity> identity = identityOf(opened.fd)) {
        builtToneFiles().insert(path, *identity);
    }
    file.close();
    return std::nullopt;
}

void deleteToneFile(const QString &path)
{
    QHash<QString, FileIdentity> &built = builtToneFiles();
    const auto found = built.constFind(path);
    if (found == built.cend()) {
        return;
    }
    const FileIdentity ours = *found;
    built.erase(found);
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    // lstat: a link put in our file's place is not our file, whatever it points to.
    if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        FileIdentity(info) == ours) {
        ::unlink(name.constData());
    }
}

} // namespace ubrin
