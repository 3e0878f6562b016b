// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordTable.h"
#include "RecordsFileDisk.h"
#include "RecordsLineFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace ubrin {

/// The records file's name, opened relative to the current directory at each use.
inline constexpr const char16_t *defaultRecordsFileName = u"UbrinDta";

/// The bytes of the records file for table, as they lie on disk: its lines, scrambled.
QByteArray encodeRecordsFile(const RecordTable &table);

/// Reads the records file's bytes, as they lie on disk, into table (see readRecordFields). Any
/// bytes at all are safe: a field that cannot be read leaves its cell as it was.
FieldReading decodeRecordsFile(QByteArrayView fileBytes, RecordTable &table);

/// What a records file's bytes turned out to be.
enum class RecordsForm
{
    /// A records file as a save writes it, scrambled.
    Scrambled,
    /// A records file as a save writes it, but left plain (a copy made unscrambled).
    Plain,
    /// Neither: damaged, cut short, edited, or no records file at all. Read as scrambled, as far
    /// as it goes.
    Damaged,
};

struct RecordsReading
{
    RecordsForm form = RecordsForm::Damaged;
    FieldReading fields;
};

/// Reads a records file's bytes into table, scrambled or plain, whichever is a records file as a
/// save writes it; anything else as scrambled, as far as it goes (see readRecordFields). whole:
/// the bytes are the whole file (a longer file is never taken as well formed).
RecordsReading readRecordsFileBytes(QByteArrayView fileBytes, bool whole, RecordTable &table);

/// The records table together with its file: loads fill the table from the file, saves insert a
/// new time and write the file back. A load only ever reads the file; a save replaces it whole.
class RecordsFile
{
public:
    /// Receives the shown texts of rank 1 to 5 after every refresh.
    using ShownTextsSink = std::function<void(int rank, const ShownTexts &texts)>;

    enum class LoadResult
    {
        /// The file gave all twenty fields.
        Read,
        /// A records file left plain: read as it is; the next save keeps it aside.
        ReadPlain,
        /// Some of the twenty fields could not be read or were missing; their cells were kept.
        ReadPartly,
        /// The file is there but could not be read (or is a link to nothing): the table was kept,
        /// or at the first load of a run took the default entries, not saved.
        Unreadable,
        /// There was no file: the default entries were written and read back.
        DefaultSaved,
        /// There was no file and the default entries could not be written; the next load tries
        /// again.
        DefaultSaveFailed,
    };

    /// filePath is opened as given at each use, so a relative path follows the current directory.
    explicit RecordsFile(QString filePath, ShownTextsSink sink = {});

    /// Reads the file into the table, or stores the default entries when there is none, then
    /// makes the shown texts. First removes what killed saves left beside it.
    LoadResult load_Record();

    /// Inserts entry with tri, writes the table and reads it back. A file that changed since the
    /// last load is read first, so a save never replaces records it has not seen. When the file
    /// cannot be written the table stays as last loaded, so the same save can simply be tried
    /// again. See writeRecordsFileAtomically for what is kept aside and which links are followed.
    SaveOutcome sov_record(const NewRecord &entry);

    /// Makes the shown texts and hands them to the sink.
    void record_Valeur();

    /// The system calls that saves make from now on (tests make them fail).
    void setFileCalls(FileCalls calls) { m_calls = std::move(calls); }

    const RecordTable &table() const { return m_table; }
    const QString &filePath() const { return m_filePath; }

private:
    /// The default entries, written and read back.
    LoadResult storeDefaultEntries();
    /// Reads a file's first bytes into the table; never stores anything.
    LoadResult take(const RecordsFileHead &head);

    QString m_filePath;
    ShownTextsSink m_sink;
    RecordTable m_table;
    FileCalls m_calls = FileCalls::system();
    /// The file as the last load found it.
    std::optional<RecordsFileHead> m_lastHead;
};

} // namespace ubrin
