// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace ubrin {

SingleInstance::SingleInstance(const QString &lockPath)
    : m_path(lockPath.isEmpty() ? defaultLockPath() : lockPath)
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
    if (m_lock && m_lock->isLocked()) {
        return true;
    }
    m_lock = std::make_unique<QLockFile>(m_path);
    // Held for the whole run: never stale by age, only when its owner is gone.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        return true;
    }
    // A lock whose owner cannot be read (emptied or cut short by a crash while it was being
    // written) would otherwise keep every later start out. A copy that is just starting
    // writes its lock within microseconds, so only a lock that has been unreadable for a while
    // is taken for debris.
    qint64 pid = 0;
    QString host;
    QString app;
    const QFileInfo info(m_path);
    if (m_lock->error() == QLockFile::LockFailedError && !m_lock->getLockInfo(&pid, &host, &app) &&
        info.exists() && info.lastModified().secsTo(QDateTime::currentDateTime()) >= 2) {
        QFile::remove(m_path);
        return m_lock->tryLock(0);
    }
    return false;
}

void SingleInstance::release()
{
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

} // namespace ubrin
