// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace ubrin::testing {

/// Runs check in a forked child and returns its exit code (0: passed), or -1 when the child did
/// not exit normally. With dropPrivileges the child runs as nobody (uid and gid 65534) when the
/// test runs as root, so that file permissions apply to it. fileSizeLimit, when positive, caps the
/// size of any file the child writes (writes past it fail instead of raising a signal).
int runInChild(const std::function<int()> &check, bool dropPrivileges, long fileSizeLimit = 0);

/// Whether the test runs as root, which file permissions do not stop.
bool runsAsRoot();

} // namespace ubrin::testing
