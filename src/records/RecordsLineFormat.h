// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace ubrin {

class RecordTable;

/// The longest name the record entry dialog takes.
inline constexpr int maxRecordNameLength = 12;

/// Whether the records file can carry text as a name unchanged: texts are not escaped, so no
/// double quote; a line end would break the five lines; and every character needs a byte in
/// Windows-1252. The length is the name box's own limit.
bool canStoreRecordName(QStringView text);

/// How far a reading of the records file got.
struct FieldReading
{
    static constexpr int fieldCount = 20;
    /// Fields taken into the table, 0 to fieldCount: a field that cannot be read, a time that is
    /// not a number and a field past the end of the bytes are not counted.
    int fieldsRead = 0;
    /// The bytes are exactly what a save writes: five lines of four fields, each line ended by CR
    /// LF, nothing around the fields or after the fifth line, every time one a save can hold.
    bool wellFormed = false;
    bool complete() const { return fieldsRead == fieldCount; }
};

/// The plain records file for table: five lines of name, time to save, date and mode, rank 1
/// first, each ended by CR LF, in Windows-1252. Texts go between double quotes as they are (a
/// digit of another script as its Latin digit, a character the code page lacks as '?'), numbers
/// in the shortest form that reads back the same with "." as separator, dates as #yyyy-mm-dd#, an
/// empty cell as an empty field.
QByteArray formatRecordLines(const RecordTable &table);

/// Reads twenty fields from a plain records file into the name, loaded time, date and mode of
/// ranks 1 to 5, four per rank. Commas and line ends both end a field, so the lines may hold any
/// number of fields. A field that cannot be read (malformed, a day that does not exist, a year
/// not of four digits) is skipped: its cell keeps its value and the reading goes on with the next
/// field. Past the end of the bytes every cell keeps its value. A loaded time that is not a number
/// (empty, a text, a date, malformed), that is below the shortest time a save can hold (zero or
/// negative included), or that the reading never reached while the rank had none, becomes the
/// default entry's time and is not counted as read. Every rank's time to save then takes its
/// loaded time.
FieldReading readRecordFields(QByteArrayView plain, RecordTable &table);

} // namespace ubrin
