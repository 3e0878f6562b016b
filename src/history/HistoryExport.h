// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace ubrin::history {

/// Copies the history file to target, atomically: target is either the whole copy or left as
/// it was. Returns the reason in French when it fails.
std::optional<QString> exportHistory(const QString &source, const QString &target);

} // namespace ubrin::history
