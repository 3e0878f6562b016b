#pragma once

#include "RecordTable.h"
#include "RecordsFileIo.h"

#include <QString>

#include <functional>

namespace ubrin {

/// The records table together with its file: loads fill the table from the file, saves insert a
/// new time and write the file back. A load only ever reads the file; a save replaces it whole.
class RecordsStore
{
public:
    /// Receives the shown texts of rank 1 to 5 after every refresh.
    using ShownTextsSink = std::function<void(int rank, const ShownTexts &texts)>;

    enum class LoadResult
    {
        /// The file gave all twenty fields.
        Read,
        /// The file ended or went wrong before the twentieth field; the rest was kept.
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
    explicit RecordsStore(QString filePath, ShownTextsSink sink = {});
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
