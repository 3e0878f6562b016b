// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AttemptLog.h"
#include "OutputFigures.h"
#include "ReactionObserver.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <span>
#include <vector>

namespace ubrin::history {

/// Keeps every attempt that ends in the history file, and passes every step on to another
/// watcher. Writing happens when the controller reports the attempt over, never between a
/// press and its timestamp. A history that cannot be written never stops a test: the first
/// failure is reported once through unwritable, and later ones quietly.
class HistoryRecorder final : public PassingObserver
{
public:
    struct Setup
    {
        AttemptLog log;
        /// Which output plays the tone, for the sound column.
        std::function<QString()> soundName;
        /// Told once, in French, why the history cannot be written.
        std::function<void(const QString &message)> unwritable;
        /// Watches the reaction's steps too (a benchmark's probes); null for none.
        ReactionObserver *next = nullptr;
        /// The local time of the end of an attempt; the system's clock unless replaced.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        /// This run of the program, for the session column; empty writes none.
        QByteArray session = {};
    };

    explicit HistoryRecorder(Setup setup);

    void attemptEnded(const AttemptEnd &end) override;

    /// Whether a write has failed since the program started.
    bool hasFailed() const { return m_failed; }

    /// This run's attempts, oldest first, written or not, without those set aside.
    std::span<const Attempt> sessionAttempts() const { return m_attempts; }
    /// The devices of sessionAttempts(), one for each, as the history reads them back.
    AttemptOutputs sessionOutputs() const { return outputsOf(m_entries); }
    /// This run's session, as the session column names it.
    const QByteArray &session() const { return m_setup.session; }

    /// Sets aside this run's last attempt: it leaves this run's figures, and a line appended to
    /// the history leaves it out of the file's. The reason in French when that line could not be
    /// written; nothing to do when there is no attempt left.
    std::optional<QString> setAsideLast();

    /// The attempt setAsideLast() would set aside; null when there is none.
    const Attempt *lastAttempt() const { return m_attempts.empty() ? nullptr : &m_attempts.back(); }
    /// The attempt restoreLast() would bring back: the last one set aside; null for none.
    const Attempt *lastSetAside() const
    {
        return m_setAside.empty() ? nullptr : &m_setAside.back().first;
    }

    /// Takes back the last setting aside of this run: the attempt is in the figures again, and
    /// a line appended to the history says so. The reason in French when it could not be
    /// written; nothing to do when nothing was set aside.
    std::optional<QString> restoreLast();

private:
    Setup m_setup;
    bool m_failed = false;
    std::vector<Attempt> m_attempts;
    /// What was written for each of m_attempts, to name it again when it is set aside.
    std::vector<AttemptEntry> m_entries;
    /// What was set aside this run, the last one last, to be brought back in that order.
    std::vector<std::pair<Attempt, AttemptEntry>> m_setAside;
};

/// What the user is told when the history cannot be written.
QString unwritableMessage(const QString &path, const QString &reason);

} // namespace ubrin::history
