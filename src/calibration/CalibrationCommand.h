// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ubrin {

/// --calibrer: calibrates the output in use through the default input and keeps the result, with
/// no window; with forget (--oublier), forgets that output's correction instead. Says what it
/// did on standard output, or why nothing was kept on standard error. The exit status: 0 kept
/// (or forgotten), 1 nothing kept (or nothing to forget). correctionsPath: empty for the user's
/// own file.
int runCalibrationCommand(bool forget, const QString &correctionsPath = {});

} // namespace ubrin
