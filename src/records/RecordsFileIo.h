#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ubrin {

/// A load never reads more of the records file than this; five lines need a few hundred bytes.
inline constexpr qint64 maxRecordsFileRead = 64 * 1024;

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

} // namespace ubrin
