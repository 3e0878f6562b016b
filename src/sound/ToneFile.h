// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ToneOutput.h"

#include <QString>

#include <optional>

namespace ubrin {

/// Builds the beep's file at path: opened for reading and writing without truncation, so a
/// longer leftover keeps its bytes past the new end. Never writes through a link: a symbolic link
/// or a second name of another file at path is removed (its target is left alone) and a file of
/// our own takes its place. Returns nothing on success, or the French message for the user,
/// naming the file and the system's reason.
std::optional<QString> Constuction_Sound(int frHz, int nsamps,
                                         const QString &path = QString::fromUtf16(toneFileName));

/// Deletes the beep's file if it is still the one Constuction_Sound built at path in this run;
/// anything else found there is left alone. A missing file, a file in use or a lack of rights is
/// ignored.
void deleteToneFile(const QString &path = QString::fromUtf16(toneFileName));

} // namespace ubrin
