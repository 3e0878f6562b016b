// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileCalls.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace ubrin {

FileCalls FileCalls::system()
{
    return FileCalls{
        .open = [](const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        .write = [](int fd, const void *data, size_t size) { return ::write(fd, data, size); },
        .fdatasync = [](int fd) { return ::fdatasync(fd); },
        .fsyncFolder = [](int fd) { return ::fsync(fd); },
        .close = [](int fd) { return ::close(fd); },
        .rename = [](const char *from, const char *to) { return std::rename(from, to); },
        .link = [](const char *existing, const char *newName) { return ::link(existing, newName); },
        .unlink = [](const char *path) { return ::unlink(path); },
    };
}

} // namespace ubrin
