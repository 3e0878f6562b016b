#pragma once

#include "ToneOutput.h"

#include <QString>

#include <optional>

namespace ubrin {

/// Builds the beep's file at path: opened for reading and writing without truncation, so a
/// longer leftover keeps its bytes past the new end. Returns nothing on success, or the French
/// message for the user, naming the file and the system's reason.
std::optional<QString> Constuction_Sound(int frHz, int nsamps,
                                         const QString &path = QString::fromUtf16(toneFileName));

/// Deletes the beep's file; a missing file, a file in use or a lack of rights is ignored.
void deleteToneFile(const QString &path = QString::fromUtf16(toneFileName));

} // namespace ubrin
