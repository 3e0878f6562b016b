// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLockFile;

namespace ubrin {

/// Is another copy of the program running for this user? Held through a lock file in the
/// user's runtime directory. Only a lock that proves a live copy on this machine keeps the
/// program out; a lock left by a copy that crashed, one written on another machine, or a lock
/// path that cannot be a lock (a directory, a folder that cannot be written) is passed over, and
/// the program starts after a line saying so.
class SingleInstance
{
public:
    /// Where a passed-over lock is told about; by default a line on stderr.
    using Warning = std::function<void(const QString &line)>;

    /// lockPath empty: the per-user default.
    explicit SingleInstance(const QString &lockPath = QString(), Warning warn = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    /// Takes the lock if it is free, or passes over a lock that proves nothing. False only when
    /// another live copy on this machine holds it.
    bool tryAcquire();
    /// Whether this copy holds the lock (false after a lock was passed over).
    bool holdsLock() const;
    /// Lets the next copy start; also done by the destructor.
    void release();

    /// $XDG_RUNTIME_DIR/ubrin-test.lock, or Qt's fallback runtime folder when that is unset
    /// (/tmp/runtime-$USER/ubrin-test.lock).
    static QString defaultLockPath();

private:
    bool passOver(const QString &why);

    QString m_path;
    Warning m_warn;
    std::unique_ptr<QLockFile> m_lock;
    bool m_passedOver = false;
};

} // namespace ubrin
