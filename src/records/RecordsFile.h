#pragma once

#include "RecordTable.h"
#include "RecordsLineFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace ubrin {

/// The records file's name, opened relative to the current directory at each use.
inline constexpr const char16_t *defaultRecordsFileName = u"UbrinDta";

/// A load never reads more of the records file than this; five lines need a few hundred bytes.
inline constexpr qint64 maxRecordsFileRead = 64 * 1024;

/// The bytes of the records file for table, as they lie on disk: its lines, scrambled.
QByteArray encodeRecordsFile(const RecordTable &table);

/// Reads the records file's bytes, as they lie on disk, into table (see readRecordFields). Any
/// bytes at all are safe: a field that cannot be read leaves its cell as it was.
FieldReading decodeRecordsFile(QByteArrayView fileBytes, RecordTable &table);

/// The start of the records file as a load finds it.
struct RecordsFileHead
{
    enum class State
    {
        /// No such file: a load stores the default entries.
        Missing,
        /// Something is there but cannot be read (no access, a directory...).
        Unreadable,
        Read,
    };
    State state = State::Missing;
    /// At most maxRecordsFileRead bytes, when state is Read.
    QByteArray bytes;
};

/// Reads the first bytes of the file at path. Never writes, never blocks on a special file.
RecordsFileHead readRecordsFileHead(const QString &path);

/// How a save ended.
struct SaveOutcome
{
    enum class Failure
    {
        None,
        /// The new file could not be created beside the old one.
        Create,
        /// Not every byte reached the new file (disk full, file-size limit...).
        Write,
        /// The new file could not take the old one's place.
        Replace,
    };
    Failure failure = Failure::None;
    /// The file, as an absolute path, for the user.
    QString filePath;
    /// The system's own words for the failure.
    QString detail;

    bool ok() const { return failure == Failure::None; }
};

/// Replaces the file at path with bytes in one step: on any failure the old file stays whole.
SaveOutcome writeRecordsFileAtomically(const QString &path, QByteArrayView bytes);

/// The French message that tells the user which file could not be written and why.
QString saveFailureMessage(const SaveOutcome &outcome);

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
        /// Some of the twenty fields could not be read or were missing; their cells were kept.
        ReadPartly,
        /// The file is there but could not be read: the table was kept.
        Unreadable,
        /// There was no file: the default entries were written and read back.
        DefaultSaved,
        /// There was no file and the default entries could not be written; the next load tries
        /// again.
        DefaultSaveFailed,
    };

    /// filePath is opened as given at each use, so a relative path follows the current directory.
    explicit RecordsFile(QString filePath, ShownTextsSink sink = {});
    /// Where the shown texts go from now on.
    void setShownTextsSink(ShownTextsSink sink) { m_sink = std::move(sink); }

    /// Reads the file into the table, or stores the default entries when there is none, then
    /// makes the shown texts.
    LoadResult load_Record();

    /// Inserts entry with tri, writes the table and reads it back. When the file cannot be
    /// written the table stays as last loaded, so the same save can simply be tried again.
    SaveOutcome sov_record(const NewRecord &entry);

    /// Makes the shown texts and hands them to the sink.
    void record_Valeur();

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
};

} // namespace ubrin
