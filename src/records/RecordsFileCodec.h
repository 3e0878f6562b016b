#pragma once

#include "RecordsLineFormat.h"

#include <QByteArray>
#include <QByteArrayView>

namespace ubrin {

class RecordTable;

/// The records file's name, opened relative to the current directory at each use.
inline constexpr const char16_t *defaultRecordsFileName = u"UbrinDta";

/// The bytes of the records file for table, as they lie on disk: its lines, scrambled.
QByteArray encodeRecordsFile(const RecordTable &table);

/// Reads the records file's bytes, as they lie on disk, into table (see readRecordFields). Any
/// bytes at all are safe: what cannot be read leaves the table's cells as they were.
FieldReading decodeRecordsFile(QByteArrayView fileBytes, RecordTable &table);

} // namespace ubrin
