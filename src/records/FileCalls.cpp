// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileCalls.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace ubrin {

// Fills the table of file operations with thin forwarders to the operating system, each handing
// back the call's result at once so that errno still holds its error for the caller.
FileCalls FileCalls::system()
{
    // Designated initializers must follow the order in which the members are declared, and a
    // member left out would be an empty std::function that throws std::bad_function_call when
    // called. The :: and std:: qualifiers are needed because a plain open or read here would name
    // the member itself.
    return FileCalls{
        .open = [](const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        .read = [](int fd, void *data, size_t size) { return ::read(fd, data, size); },
        .write = [](int fd, const void *data, size_t size) { return ::write(fd, data, size); },
        .fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
        .fdatasync = [](int fd) { return ::fdatasync(fd); },
        .fsyncFolder = [](int fd) { return ::fsync(fd); },
        .close = [](int fd) { return ::close(fd); },
        .stat = [](const char *path, struct stat *st) { return ::stat(path, st); },
        .lstat = [](const char *path, struct stat *st) { return ::lstat(path, st); },
        .access = [](const char *path, int mode) { return ::access(path, mode); },
        .readlink = [](const char *path, char *buffer,
                       size_t size) { return ::readlink(path, buffer, size); },
        .symlink = [](const char *target,
                      const char *linkPath) { return ::symlink(target, linkPath); },
        .rename = [](const char *from, const char *to) { return std::rename(from, to); },
        .link = [](const char *existing, const char *newName) { return ::link(existing, newName); },
        .unlink = [](const char *path) { return ::unlink(path); },
    };
}

} // namespace ubrin
