// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <sys/types.h>

namespace ubrin {

/// The system calls that a save's outcome depends on, one seam for them all: the program uses the
/// real ones, tests replace one with a failing stand-in (a sync that reports EIO, a rename that
/// is refused) to see that the old file stays and the message names the cause. Each returns what
/// the system call returns and leaves its error in errno.
struct FileCalls
{
    /// open(2) with a creation mode.
    std::function<int(const char *path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, const void *data, size_t size)> write;
    /// Brings a new file's bytes to the disk: the records, or the copy of a file kept aside.
    std::function<int(int fd)> fdatasync;
    /// Brings the folder's entries to the disk, once the new file has its name.
    std::function<int(int fd)> fsyncFolder;
    std::function<int(int fd)> close;
    std::function<int(const char *from, const char *to)> rename;
    /// link(2): a second name for a file, or for a symbolic link itself.
    std::function<int(const char *existing, const char *newName)> link;
    /// unlink(2): a new file given up, a leftover of a killed save removed.
    std::function<int(const char *path)> unlink;

    /// The real calls.
    static FileCalls system();
};

} // namespace ubrin
