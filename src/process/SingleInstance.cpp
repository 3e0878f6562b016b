// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cstdio>

#include <unistd.h>

namespace ubrin {

namespace {

void sayOnStderr(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

} // namespace

SingleInstance::SingleInstance(const QString &lockPath, Warning warn)
    : m_path(lockPath.isEmpty() ? defaultLockPath() : lockPath),
      m_warn(warn ? std::move(warn) : Warning(sayOnStderr))
{
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::defaultLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        return QDir::tempPath() + QStringLiteral("/ubrin-test-") + QString::number(getuid()) +
               QStringLiteral(".lock");
    }
    return dir + QStringLiteral("/ubrin-test.lock");
}

bool SingleInstance::tryAcquire()
{
    if (holdsLock() || m_passedOver) {
        return true;
    }
    const QString shown = QDir::toNativeSeparators(m_path);
    if (QFileInfo(m_path).isDir()) {
        return passOver(QStringLiteral("%1 est un dossier, pas un verrou").arg(shown));
    }
    m_lock = std::make_unique<QLockFile>(m_path);
    // Held for the whole run: never stale by age, only when its owner is gone.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        return true;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // The folder cannot be written, or the file cannot be read: no copy proves anything.
        return passOver(QStringLiteral("le verrou %1 ne peut être ni lu ni écrit").arg(shown));
    }
    qint64 pid = 0;
    QString host;
    QString app;
    if (m_lock->getLockInfo(&pid, &host, &app)) {
        // Qt only judges a lock of this machine: one written elsewhere (a copied home, a renamed
        // machine) would keep every later start out, as no process here can ever free it.
        if (!host.isEmpty() && host != QSysInfo::machineHostName()) {
            m_warn(QStringLiteral("ubrin-test : le verrou %1 vient d'une autre machine (%2) ; "
                                  "il est remplacé.")
                       .arg(shown, host));
            if (QFile::remove(m_path) && m_lock->tryLock(0)) {
                return true;
            }
            return passOver(QStringLiteral("le verrou %1 ne peut pas être remplacé").arg(shown));
        }
        return false;
    }
    // A lock whose owner cannot be read (emptied or cut short by a crash while it was being
    // written) would otherwise keep every later start out. A copy that is just starting
    // writes its lock within microseconds, so only a lock that has been unreadable for a while
    // is taken for debris.
    const QFileInfo info(m_path);
    if (info.exists() && info.lastModified().secsTo(QDateTime::currentDateTime()) >= 2) {
        QFile::remove(m_path);
        return m_lock->tryLock(0);
    }
    return false;
}

bool SingleInstance::holdsLock() const
{
    return m_lock && m_lock->isLocked();
}

bool SingleInstance::passOver(const QString &why)
{
    m_lock.reset();
    m_passedOver = true;
    m_warn(QStringLiteral("ubrin-test : %1 ; le programme démarre sans lui.").arg(why));
    return true;
}

void SingleInstance::release()
{
    m_passedOver = false;
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

} // namespace ubrin
