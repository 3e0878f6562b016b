// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace ubrin::fuzzing {

/// Takes fileBytes as the records file and runs it through what the program does with it: a load
/// (at most the first 64 KiB, scrambled or plain, into the table that a first start leaves), the
/// shown texts, a save of the table as loaded and ones with new best times, and the reload of each
/// save. Returns what went wrong (a loaded time that keeps a 0.001 s reaction out, a save that
/// does not read back as the table it was made from), or an empty string.
/// Crashes, leaks and undefined behaviour are left to the sanitizers.
QString checkRecordsLoad(QByteArrayView fileBytes);

} // namespace ubrin::fuzzing
