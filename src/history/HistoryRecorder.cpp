// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryRecorder.h"

#include <algorithm>

namespace ubrin::history {

// The base is initialised before m_setup, so setup.next is read while setup is still whole; only
// then is setup moved from. A null next is replaced by noReactionObserver(), so there is a watcher
// to pass steps to.
HistoryRecorder::HistoryRecorder(Setup setup)
    : PassingObserver(setup.next ? *setup.next : noReactionObserver()), m_setup(std::move(setup))
{
}

void HistoryRecorder::attemptEnded(const AttemptEnd &end)
{
    const AttemptEntry entry{
        .when = m_setup.now(),
        .outcome = end.outcome,
        .delayMs = end.delaySeconds * 1000.0,
        .mode = end.mode,
        .maxWaitS = end.maxWaitSeconds,
        .waitS = end.waitSeconds,
        .sound = m_setup.soundName ? m_setup.soundName() : QString(),
        .session = m_setup.session,
        .output = end.output,
    };
    // Kept in memory first: this run's figures never depend on the file being writable.
    Attempt kept;
    kept.whenMs = entry.when.toMSecsSinceEpoch();
    kept.offsetS = entry.when.offsetFromUtc();
    kept.outcome = entry.outcome;
    kept.delayMs = entry.outcome == Outcome::Reaction ? entry.delayMs : 0.0;
    kept.waitS = entry.waitS;
    kept.maxWaitS = entry.maxWaitS;
    // Kept as the history reads it back: a mode word it does not know (the controller only
    // says "Rapide" or "Réelle") keeps the attempt out of this run's figures too.
    if (const std::optional<Mode> mode = modeOf(entry.mode)) {
        kept.mode = *mode;
        m_attempts.push_back(kept);
        m_entries.push_back(entry);
    }
    const std::optional<QString> failure = m_setup.log.append(entry);
    if (failure && !m_failed) {
        m_failed = true;
        if (m_setup.unwritable) {
            m_setup.unwritable(unwritableMessage(m_setup.log.path(), *failure));
        }
    }
    PassingObserver::attemptEnded(end);
}

std::optional<QString> HistoryRecorder::setAsideLast()
{
    if (m_attempts.empty()) {
        return std::nullopt;
    }
    const AttemptEntry entry = m_entries.back();
    m_setAside.emplace_back(m_attempts.back(), entry);
    m_attempts.pop_back();
    m_entries.pop_back();
    if (const std::optional<QString> failure = m_setup.log.setAside(entry)) {
        return unwritableMessage(m_setup.log.path(), *failure);
    }
    return std::nullopt;
}

std::optional<QString> HistoryRecorder::restoreLast()
{
    if (m_setAside.empty()) {
        return std::nullopt;
    }
    const auto [attempt, entry] = m_setAside.back();
    m_setAside.pop_back();
    // Back in its place among the attempts that ended since.
    const auto at =
        std::upper_bound(m_attempts.begin(), m_attempts.end(), attempt.whenMs,
                         [](qint64 whenMs, const Attempt &a) { return whenMs < a.whenMs; });
    m_entries.insert(m_entries.begin() + (at - m_attempts.begin()), entry);
    m_attempts.insert(at, attempt);
    if (const std::optional<QString> failure = m_setup.log.restore(entry)) {
        return unwritableMessage(m_setup.log.path(), *failure);
    }
    return std::nullopt;
}

QString unwritableMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("L'historique des essais ne peut pas être enregistré dans %1 (%2).\n"
                          "Les tests continuent, mais ces essais ne seront pas gardés.")
        .arg(path, reason);
}

} // namespace ubrin::history
