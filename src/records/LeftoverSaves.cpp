// SPDX-License-Identifier: GPL-3.0-or-later
#include "LeftoverSaves.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace ubrin {

namespace {

/// Whether a process of that id runs on this host: one of another user answers EPERM, and counts.
bool processRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

void removeLeftoversBeside(const QString &target, const FileCalls &calls)
{
    const QFileInfo info(target);
    const QString recordsName = info.fileName();
    const QDir folder = info.dir();
    const QStringList candidates = folder.entryList(QStringList{recordsName + u".*-*"},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : candidates) {
        const std::optional<pid_t> writer = saveFileWriter(recordsName, name);
        if (!writer || *writer == ::getpid() || processRuns(*writer)) {
            continue;
        }
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat st = {};
        // Never a link, nor another user's file that merely looks like ours.
        if (calls.lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid()) {
            continue;
        }
        calls.unlink(path.constData());
    }
}

} // namespace

QString saveFileName(const QString &target, quint32 random)
{
    // The process id keeps apart the names of copies forked from one another, whose random
    // numbers run alike, and tells a later load whether the save is still under way.
    return QFileInfo(target).fileName() + u'.' + QString::number(::getpid()) + u'-' +
           QString::number(random, 36);
}

std::optional<pid_t> saveFileWriter(const QString &recordsName, const QString &name)
{
    static const QRegularExpression tail(QStringLiteral("^\\.([1-9][0-9]{0,9})-[0-9a-z]{1,7}$"));
    if (!name.startsWith(recordsName)) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = tail.match(QStringView(name).mid(recordsName.size()));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong pid = match.captured(1).toLongLong(&ok);
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        return std::nullopt;
    }
    return pid_t(pid);
}

void removeLeftoverSaves(const QString &recordsPath, const FileCalls &calls)
{
    const QString here = QFileInfo(recordsPath).absoluteFilePath();
    removeLeftoversBeside(here, calls);
    // A link to a records file elsewhere: its saves write beside the target.
    if (const QString target = QFileInfo(recordsPath).canonicalFilePath();
        !target.isEmpty() && QFileInfo(target).absolutePath() != QFileInfo(here).absolutePath()) {
        removeLeftoversBeside(target, calls);
    }
}

} // namespace ubrin
