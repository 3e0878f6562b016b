// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <csignal>
#include <cstdio>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ubrin::testing {

namespace {
// Runs a check in a forked process, so that dropped privileges and file size limits end with the
// child and never touch the test process.
constexpr uid_t nobody = 65534;
constexpr int setupFailed = 100;
} // namespace

bool runsAsRoot()
{
    return geteuid() == 0;
}

int runInChild(const std::function<int()> &check, bool dropPrivileges, long fileSizeLimit)
{
    // Otherwise output still buffered here would be copied by fork and printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        if (dropPrivileges && runsAsRoot()) {
            // The user goes last: once it has changed, the process may no longer change its
            // groups.
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
                _exit(setupFailed);
            }
        }
        if (fileSizeLimit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit),
                               static_cast<rlim_t>(fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(setupFailed);
            }
        }
        const int code = check();
        std::fflush(nullptr);
        // Skips the exit handlers inherited from the parent, hence the flush just before.
        _exit(code);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace ubrin::testing
