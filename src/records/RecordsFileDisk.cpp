// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordsFileDisk.h"

#include "LeftoverSaves.h"
#include "RecordsFile.h"
#include "SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ubrin {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

/// The folder that holds path, and path's own name in it.
QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

std::optional<struct stat> statOf(const QString &path, const FileCalls &calls)
{
    struct stat st = {};
    if (calls.stat(encoded(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return st;
}

/// What a file that was read is, as a save sees it.
RecordsForm formOf(const RecordsFileHead &head)
{
    RecordTable scratch;
    return readRecordsFileBytes(head.bytes, head.whole, scratch).form;
}

/// What a file that is not a regular one is, for the user.
SaveOutcome::Kept kindOf(mode_t fileType)
{
    switch (fileType) {
    case S_IFDIR:
        return SaveOutcome::Kept::Folder;
    case S_IFIFO:
        return SaveOutcome::Kept::Pipe;
    case S_IFSOCK:
        return SaveOutcome::Kept::Socket;
    default:
        return SaveOutcome::Kept::Device;
    }
}

/// "un dossier", "un tube"... for a file of that kind that is not a records file.
QString kindName(SaveOutcome::Kept kind)
{
    switch (kind) {
    case SaveOutcome::Kept::Folder:
        return QStringLiteral("un dossier");
    case SaveOutcome::Kept::Pipe:
        return QStringLiteral("un tube nommé");
    case SaveOutcome::Kept::Socket:
        return QStringLiteral("une prise de communication (socket)");
    default:
        return QStringLiteral("un périphérique");
    }
}

/// A new file of our own beside target, opened for writing, with the old file's permissions
/// when there is one; -1 with errno set when the folder takes no new file.
int createNewFile(const QString &target, std::optional<mode_t> mode, const FileCalls &calls,
                  QString &newPath)
{
    const QString folder = folderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        newPath =
            QDir(folder).filePath(saveFileName(target, QRandomGenerator::global()->generate()));
        const int fd = calls.open(encoded(newPath).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            if (mode) {
                calls.fchmod(fd, *mode);
            }
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

/// Writes every byte; false with errno set (0 when the system wrote nothing and said nothing).
bool writeAll(int fd, QByteArrayView bytes, const FileCalls &calls)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls.write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = 0;
            }
            return false;
        }
        done += n;
    }
    return true;
}

/// A copy of the file at path (or of the link itself) under a new name, for file systems
/// without hard links; -1 with errno EEXIST when name is taken, or the error of the call that
/// failed.
int copyAside(const QString &path, const QString &name, const FileCalls &calls)
{
    const QByteArray from = encoded(path);
    const QByteArray to = encoded(name);
    struct stat st = {};
    if (calls.lstat(from.constData(), &st) != 0) {
        return -1;
    }
    if (S_ISLNK(st.st_mode)) {
        QByteArray raw(4096, '\0');
        const ssize_t size = calls.readlink(from.constData(), raw.data(), size_t(raw.size()));
        if (size < 0) {
            return -1;
        }
        raw.truncate(size);
        return calls.symlink(raw.constData(), to.constData());
    }
    const int in = calls.open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (in < 0) {
        return -1;
    }
    const int out =
        calls.open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        const int error = errno;
        calls.close(in);
        errno = error;
        return -1;
    }
    // The first call that fails names the cause; the later ones only tidy up.
    int error = 0;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = calls.read(in, chunk.data(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
        }
        if (n <= 0) {
            break;
        }
        if (!writeAll(out, QByteArrayView(chunk.constData(), n), calls)) {
            error = errno != 0 ? errno : ENOSPC;
            break;
        }
    }
    // The copy stands for the old file once that is replaced: its bytes must be on the disk first.
    if (error == 0 && calls.fdatasync(out) != 0) {
        error = errno;
    }
    if (calls.close(out) != 0 && error == 0) {
        error = errno;
    }
    calls.close(in);
    if (error != 0) {
        calls.unlink(to.constData());
        errno = error;
        return -1;
    }
    return 0;
}

/// Keeps the file at path (a link: the link itself) under the first free name of path +
/// ".illisible", ".illisible.1"...: a second name for it where the file system allows, or a copy.
/// Never replaces anything. The name taken, or empty with errno set.
QString keepAside(const QString &path, const FileCalls &calls)
{
    const QByteArray from = encoded(path);
    for (int n = 0; n < 1000; ++n) {
        const QString name =
            path + u".illisible" + (n == 0 ? QString() : u'.' + QString::number(n));
        if (calls.link(from.constData(), encoded(name).constData()) == 0) {
            return name;
        }
        if (errno == EEXIST) {
            continue;
        }
        // No hard links here (or not for a file of another owner): copy.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == EXDEV ||
            errno == ENOSYS) {
            if (copyAside(path, name, calls) == 0) {
                return name;
            }
            if (errno == EEXIST) {
                continue;
            }
        }
        return {};
    }
    errno = EEXIST;
    return {};
}

/// Brings the folder's entries to the disk; the French cause when the system refused.
QString syncFolder(const QString &folder, const FileCalls &calls)
{
    const int fd = calls.open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        return systemError(errno);
    }
    const int synced = calls.fsyncFolder(fd);
    const int error = errno;
    calls.close(fd);
    // Some file systems cannot sync a folder and say so: nothing is lost there.
    if (synced != 0 && error != EINVAL && error != EROFS) {
        return systemError(error);
    }
    return {};
}

/// Where a save writes (the name itself, or the records file a link leads to) and whether the
/// file there now is kept aside before it is replaced.
struct SavePlan
{
    QString target;
    bool keep = false;
    /// A link to something else is replaced itself: what it points to is no concern of the save.
    bool replacesTheLink = false;
};

/// A save that stops: the outcome says why.
void fail(SaveOutcome &outcome, SaveOutcome::Failure failure, QString detail)
{
    outcome.failure = failure;
    outcome.detail = std::move(detail);
}

/// The plan over a file that was read: a records file (or a link to one) is replaced, anything
/// else is kept aside first. Nothing when a followed link went away since it was read.
std::optional<SavePlan> planOverReadFile(const QString &path, const RecordsFileHead &head,
                                         SaveOutcome &outcome)
{
    SavePlan plan{outcome.filePath};
    if (const RecordsForm form = formOf(head); form == RecordsForm::Scrambled) {
        // A link to a records file kept elsewhere: that file is the one replaced.
        if (head.isLink) {
            plan.target = QFileInfo(path).canonicalFilePath();
            if (plan.target.isEmpty()) {
                // Gone since it was read.
                fail(outcome, SaveOutcome::Failure::DanglingLink, head.linkTarget);
                return std::nullopt;
            }
            outcome.filePath = plan.target;
        }
    } else {
        // A link to anything else is replaced itself, its target left alone. An empty file holds
        // nothing to keep.
        plan.keep = head.isLink || !head.bytes.isEmpty();
        outcome.keptBecause =
            form == RecordsForm::Plain ? SaveOutcome::Kept::PlainCopy : SaveOutcome::Kept::Damaged;
    }
    return plan;
}

/// What is there now decides where the new file goes and whether the old one is kept. A link to
/// anything but a records file is kept aside and replaced, so that it never stands in the way of
/// every later save; only the name itself being a folder, a pipe or a device, or a file that
/// cannot be read, is refused, as nothing says what a save would destroy there. Nothing, with the
/// outcome's failure set, when the save is refused.
std::optional<SavePlan> planSave(const QString &path, const RecordsFileHead &head,
                                 SaveOutcome &outcome)
{
    SavePlan plan{outcome.filePath};
    switch (head.state) {
    case RecordsFileHead::State::Missing:
        return plan;
    case RecordsFileHead::State::DanglingLink:
        fail(outcome, SaveOutcome::Failure::DanglingLink, head.linkTarget);
        return std::nullopt;
    case RecordsFileHead::State::LinkLoop:
        outcome.keptBecause = SaveOutcome::Kept::LinkLoop;
        break;
    case RecordsFileHead::State::NotAFile:
        if (!head.isLink) {
            fail(outcome, SaveOutcome::Failure::NotAFile, kindName(kindOf(head.fileType)));
            return std::nullopt;
        }
        outcome.keptBecause = kindOf(head.fileType);
        break;
    case RecordsFileHead::State::Unreadable:
        if (!head.isLink) {
            fail(outcome, SaveOutcome::Failure::Unreadable, systemError(head.error));
            return std::nullopt;
        }
        outcome.keptBecause = SaveOutcome::Kept::Unreadable;
        outcome.keptCause = systemError(head.error);
        break;
    case RecordsFileHead::State::Read: {
        std::optional<SavePlan> overRead = planOverReadFile(path, head, outcome);
        if (overRead) {
            overRead->replacesTheLink = overRead->keep && head.isLink;
        }
        return overRead;
    }
    }
    // A link to something that is no records file: the link itself is kept and replaced.
    plan.keep = true;
    plan.replacesTheLink = head.isLink;
    return plan;
}

/// Removes a new file the save gives up, and says why in the outcome.
void giveUpNewFile(const QString &newPath, SaveOutcome::Failure failure, int error,
                   const FileCalls &calls, SaveOutcome &outcome)
{
    calls.unlink(encoded(newPath).constData());
    fail(outcome, failure, systemError(error));
}

/// The new file beside the target, its bytes on the disk and closed: its path, or empty with the
/// outcome's failure set and nothing left behind.
QString writeNewFile(const SavePlan &plan, QByteArrayView bytes, const FileCalls &calls,
                     SaveOutcome &outcome)
{
    const std::optional<struct stat> old =
        plan.replacesTheLink ? std::nullopt : statOf(plan.target, calls);
    const bool oldIsWritable = old && calls.access(encoded(plan.target).constData(), W_OK) == 0;
    const int notWritable = errno;

    QString newPath;
    const int fd =
        createNewFile(plan.target, old ? std::optional<mode_t>(old->st_mode & 07777) : std::nullopt,
                      calls, newPath);
    if (fd < 0) {
        QString detail = systemError(errno);
        if (oldIsWritable) {
            detail += QStringLiteral(" ; le fichier lui-même est modifiable, mais il n'est "
                                     "jamais réécrit sur place, pour qu'une interruption ne "
                                     "puisse pas l'abîmer : le dossier doit accepter un "
                                     "nouveau fichier");
        }
        fail(outcome, SaveOutcome::Failure::Create, detail);
        return {};
    }
    const auto abandonOpen = [&](SaveOutcome::Failure failure, int error) {
        calls.close(fd);
        giveUpNewFile(newPath, failure, error, calls, outcome);
        return QString();
    };
    if (old && !oldIsWritable) {
        return abandonOpen(SaveOutcome::Failure::ReadOnly, notWritable);
    }
    if (!writeAll(fd, bytes, calls)) {
        return abandonOpen(SaveOutcome::Failure::Write, errno);
    }
    // The rename must never go ahead with bytes that may not be on the disk.
    if (calls.fdatasync(fd) != 0) {
        return abandonOpen(SaveOutcome::Failure::Sync, errno);
    }
    if (calls.close(fd) != 0) {
        giveUpNewFile(newPath, SaveOutcome::Failure::Write, errno, calls, outcome);
        return {};
    }
    return newPath;
}

/// Keeps the file that is about to be replaced under a name of its own; false with errno set.
bool keepOldAside(const RecordsFileHead &head, const FileCalls &calls, SaveOutcome &outcome)
{
    outcome.keptAside = keepAside(outcome.filePath, calls);
    if (outcome.keptAside.isEmpty()) {
        return false;
    }
    if (head.isLink) {
        outcome.keptLinkTarget = head.linkTarget;
    }
    return true;
}

/// The new file takes the old one's name; false, with the new file gone and the old one as it
/// was, when the system refuses.
bool replaceOldFile(const QString &newPath, const QString &target, const FileCalls &calls,
                    SaveOutcome &outcome)
{
    if (calls.rename(encoded(newPath).constData(), encoded(target).constData()) == 0) {
        return true;
    }
    const int error = errno;
    // The old file is still in its place: the name given to it a moment ago goes again.
    if (!outcome.keptAside.isEmpty()) {
        calls.unlink(encoded(outcome.keptAside).constData());
        outcome.keptAside.clear();
        outcome.keptLinkTarget.clear();
    }
    giveUpNewFile(newPath, SaveOutcome::Failure::Replace, error, calls, outcome);
    return false;
}

} // namespace

RecordsFileHead readRecordsFileHead(const QString &path, const FileCalls &calls)
{
    RecordsFileHead head;
    const QByteArray name = encoded(path);
    const auto unreadable = [&head](RecordsFileHead::State state, int error) {
        head.state = state;
        head.error = error;
        head.bytes.clear();
        return head;
    };
    struct stat st = {};
    if (calls.lstat(name.constData(), &st) != 0) {
        return unreadable(errno == ENOENT ? RecordsFileHead::State::Missing
                                          : RecordsFileHead::State::Unreadable,
                          errno);
    }
    if (S_ISLNK(st.st_mode)) {
        head.isLink = true;
        QByteArray raw(4096, '\0');
        const ssize_t size = calls.readlink(name.constData(), raw.data(), size_t(raw.size()));
        head.linkTarget = size >= 0 ? QFile::decodeName(raw.left(size)) : QString();
        if (calls.stat(name.constData(), &st) != 0) {
            const int error = errno;
            if (error == ELOOP) {
                return unreadable(RecordsFileHead::State::LinkLoop, error);
            }
            return unreadable(error == ENOENT || error == ENOTDIR
                                  ? RecordsFileHead::State::DanglingLink
                                  : RecordsFileHead::State::Unreadable,
                              error);
        }
    }
    // A directory, a pipe or a device is not a records file, and a pipe would block the open.
    if (!S_ISREG(st.st_mode)) {
        head.state = RecordsFileHead::State::NotAFile;
        head.fileType = st.st_mode & S_IFMT;
        return head;
    }
    const int fd = calls.open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) {
        return unreadable(RecordsFileHead::State::Unreadable, errno);
    }
    // One byte more than is ever taken says whether the file is longer.
    head.bytes.resize(maxRecordsFileRead + 1);
    qsizetype done = 0;
    while (done < head.bytes.size()) {
        const ssize_t n =
            calls.read(fd, head.bytes.data() + done, size_t(head.bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            calls.close(fd);
            return unreadable(RecordsFileHead::State::Unreadable, error);
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    calls.close(fd);
    head.bytes.truncate(done);
    head.whole = head.bytes.size() <= maxRecordsFileRead;
    head.bytes.truncate(maxRecordsFileRead);
    head.state = RecordsFileHead::State::Read;
    return head;
}

SaveOutcome writeRecordsFileAtomically(const QString &path, QByteArrayView bytes,
                                       const FileCalls &calls)
{
    SaveOutcome outcome;
    outcome.filePath = QFileInfo(path).absoluteFilePath();
    const RecordsFileHead head = readRecordsFileHead(path, calls);
    const std::optional<SavePlan> plan = planSave(path, head, outcome);
    if (!plan) {
        return outcome;
    }
    const QString newPath = writeNewFile(*plan, bytes, calls, outcome);
    if (newPath.isEmpty()) {
        return outcome;
    }
    if (plan->keep && !keepOldAside(head, calls, outcome)) {
        giveUpNewFile(newPath, SaveOutcome::Failure::KeepAside, errno, calls, outcome);
        return outcome;
    }
    if (!replaceOldFile(newPath, plan->target, calls, outcome)) {
        return outcome;
    }
    outcome.folderNotSynced = syncFolder(folderOf(plan->target), calls);
    return outcome;
}

QString saveFailureMessage(const SaveOutcome &outcome)
{
    QString reason;
    switch (outcome.failure) {
    case SaveOutcome::Failure::None:
        return {};
    case SaveOutcome::Failure::Create:
        reason = u"impossible de créer un nouveau fichier dans le dossier « " +
                 folderOf(outcome.filePath) + u" »";
        break;
    case SaveOutcome::Failure::Write:
        reason = QStringLiteral("l'écriture est restée incomplète");
        break;
    case SaveOutcome::Failure::Sync:
        reason = QStringLiteral("le système n'a pas pu confirmer que les données ont atteint le "
                                "disque");
        break;
    case SaveOutcome::Failure::Replace:
        reason = QStringLiteral("impossible de remplacer l'ancien fichier");
        break;
    case SaveOutcome::Failure::ReadOnly:
        reason = QStringLiteral("le fichier est protégé en écriture");
        break;
    case SaveOutcome::Failure::Unreadable:
        reason = QStringLiteral("le fichier existant ne peut pas être lu, il n'est donc pas "
                                "remplacé");
        break;
    case SaveOutcome::Failure::NotAFile:
        reason = outcome.detail + u" porte ce nom, ce n'est pas un fichier";
        break;
    case SaveOutcome::Failure::DanglingLink:
        reason = u"c'est un lien vers « " + outcome.detail +
                 u" », qui n'existe pas (un disque débranché ?), et un lien n'est jamais suivi "
                 u"pour créer un fichier";
        break;
    case SaveOutcome::Failure::KeepAside:
        reason = QStringLiteral("l'ancien fichier ne se lit pas comme un fichier de records et "
                                "aucune copie n'a pu en être gardée, il n'est donc pas remplacé");
        break;
    }
    const bool detailSaid = outcome.failure == SaveOutcome::Failure::DanglingLink ||
                            outcome.failure == SaveOutcome::Failure::NotAFile;
    const QString detail =
        detailSaid || outcome.detail.isEmpty() ? QString() : u" (" + outcome.detail + u')';
    return u"Le record n'a pas pu être enregistré dans le fichier « " + outcome.filePath +
           u" » : " + reason + detail + u".\nLes records déjà enregistrés n'ont pas changé. " +
           u"Corrigez le problème puis appuyez de nouveau sur OK, ou fermez cette fenêtre pour " +
           u"abandonner ce record.";
}

namespace {
/// What the target of a link kept aside is, as a clause after its name.
QString keptLinkClause(const SaveOutcome &outcome)
{
    switch (outcome.keptBecause) {
    case SaveOutcome::Kept::Damaged:
        break;
    case SaveOutcome::Kept::PlainCopy:
        return QStringLiteral("qui est une copie en clair (non brouillée) des records");
    case SaveOutcome::Kept::Folder:
    case SaveOutcome::Kept::Pipe:
    case SaveOutcome::Kept::Device:
    case SaveOutcome::Kept::Socket:
        return u"qui est " + kindName(outcome.keptBecause) + u", pas un fichier de records";
    case SaveOutcome::Kept::Unreadable:
        return u"qui ne peut pas être lu (" + outcome.keptCause + u')';
    case SaveOutcome::Kept::LinkLoop:
        return QStringLiteral("qui mène à une boucle de liens symboliques");
    }
    return QStringLiteral("qui ne se lit pas comme un fichier de records");
}
} // namespace

QString saveNoticeMessage(const SaveOutcome &outcome)
{
    QStringList parts;
    if (!outcome.keptAside.isEmpty()) {
        if (!outcome.keptLinkTarget.isEmpty()) {
            parts << u"« " + outcome.filePath + u" » était un lien vers « " +
                         outcome.keptLinkTarget + u" », " + keptLinkClause(outcome) +
                         u" : ce lien est gardé sous « " + outcome.keptAside + u" », et « " +
                         outcome.keptLinkTarget + u" » n'a pas été modifié.";
        } else if (outcome.keptBecause == SaveOutcome::Kept::PlainCopy) {
            parts << u"Le fichier « " + outcome.filePath +
                         u" » était une copie en clair (non brouillée) des records : elle est "
                         u"gardée telle quelle dans « " +
                         outcome.keptAside +
                         u" », et les records sont de nouveau enregistrés "
                         u"brouillés.";
        } else {
            parts << u"Le fichier « " + outcome.filePath +
                         u" » ne se lisait pas comme un fichier de records : son contenu est "
                         u"gardé tel quel dans « " +
                         outcome.keptAside + u" ».";
        }
    }
    if (!outcome.folderNotSynced.isEmpty()) {
        parts << u"Le record est enregistré, mais le système n'a pas pu confirmer que le dossier "
                 u"« " +
                     folderOf(outcome.filePath) + u" » a atteint le disque (" +
                     outcome.folderNotSynced + u").";
    }
    return parts.join(u'\n');
}

} // namespace ubrin
