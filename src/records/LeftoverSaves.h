// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileCalls.h"

#include <QString>

#include <optional>

#include <sys/types.h>

namespace ubrin {

/// The name of a new file that a save of this process writes beside target before it takes the
/// old one's place: target's name, this process's id and random, as "UbrinDta.4242-1x3f9k".
QString saveFileName(const QString &target, quint32 random);

/// The process that wrote the save file called name for the records file called recordsName, or
/// nothing when name is not one of ours.
std::optional<pid_t> saveFileWriter(const QString &recordsName, const QString &name);

/// Removes the new files that saves of processes no longer running on this host left beside the
/// records file at recordsPath (a kill between the file's creation and its rename leaves it). Only
/// regular files of this user named as a save names them; a file whose process still runs is a
/// save under way and stays. Beside a link's target too, where a followed link's saves write.
void removeLeftoverSaves(const QString &recordsPath, const FileCalls &calls);

} // namespace ubrin
