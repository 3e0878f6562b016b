#pragma once

#include <QStringView>

namespace ubrin {

/// The longest name the record entry dialog takes.
inline constexpr int maxRecordNameLength = 12;

/// Whether the records file can carry text as a name unchanged: texts are not escaped, so no
/// double quote; a line end would break the five lines; and every character needs a byte in
/// Windows-1252. The length is the name box's own limit.
bool canStoreRecordName(QStringView text);

} // namespace ubrin
