/*
 * Keeps one running instance per lock file: tryAcquire() takes the lock on a path fixed at
 * construction, and release() or the destructor gives it up.
 */
#include "SingleInstance.h"

#include <QDir>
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
        // The temporary directory may be shared between users, so the user id keeps their locks
        // apart.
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
    // With a zero timeout, a lock held elsewhere gives false at once.
    return m_lock->tryLock(0);
}

void SingleInstance::release()
{
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

} // namespace ubrin
