// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace ubrin {

/// Is another copy of the program running for this user? Held through a lock file in the
/// user's runtime directory; a lock left by a copy that crashed does not count.
class SingleInstance
{
public:
    /// lockPath empty: the per-user default.
    explicit SingleInstance(const QString &lockPath = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    /// Takes the lock if it is free. False when another live copy holds it.
    bool tryAcquire();
    /// Lets the next copy start; also done by the destructor.
    void release();

    static QString defaultLockPath();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace ubrin
