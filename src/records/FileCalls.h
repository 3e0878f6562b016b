// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

namespace ubrin {

/// The system calls that a load's, a save's and a keep-aside's outcome depends on, one seam for
/// them all: the program uses the real ones, tests replace one with a failing stand-in (a sync
/// that reports EIO, a rename that is refused, a copy whose read fails) to see that the old file
/// stays and the message names the cause. Each returns what the system call returns and leaves
/// its error in errno.
///
/// Not through the seam, on purpose: the folder listing and the link resolution that Qt does
/// (QDir::entryList, QFileInfo::canonicalFilePath), which only find names and whose failure is an
/// empty answer the code handles like any other; and the process questions (kill(pid, 0),
/// getpid, geteuid) of the leftover-save sweep, which ask about processes and users, not files:
/// their answers only choose which leftovers are removed, never how a save ends.
struct FileCalls
{
    /// open(2) with a creation mode.
    std::function<int(const char *path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, void *data, size_t size)> read;
    std::function<ssize_t(int fd, const void *data, size_t size)> write;
    /// Gives a new file the old one's permissions.
    std::function<int(int fd, mode_t mode)> fchmod;
    /// Brings a new file's bytes to the disk: the records, or the copy of a file kept aside.
    std::function<int(int fd)> fdatasync;
    /// Brings the folder's entries to the disk, once the new file has its name.
    std::function<int(int fd)> fsyncFolder;
    std::function<int(int fd)> close;
    /// stat(2): what a name leads to, links followed.
    std::function<int(const char *path, struct stat *st)> stat;
    /// lstat(2): what a name is, a link itself included.
    std::function<int(const char *path, struct stat *st)> lstat;
    /// access(2): whether the old file may be written, to name the cause of a refused save.
    std::function<int(const char *path, int mode)> access;
    /// readlink(2): where a link points, without a terminating zero.
    std::function<ssize_t(const char *path, char *buffer, size_t size)> readlink;
    /// symlink(2): a copy of a link kept aside.
    std::function<int(const char *target, const char *linkPath)> symlink;
    std::function<int(const char *from, const char *to)> rename;
    /// link(2): a second name for a file, or for a symbolic link itself.
    std::function<int(const char *existing, const char *newName)> link;
    /// unlink(2): a new file given up, a leftover of a killed save removed.
    std::function<int(const char *path)> unlink;

    /// The real calls.
    static FileCalls system();
};

} // namespace ubrin
