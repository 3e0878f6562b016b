// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileCalls.h"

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
        /// Nothing of that name: a load stores the default entries.
        Missing,
        /// A directory, a pipe, a device (or a link to one): never read. Replaced only when the
        /// name is a link, which is kept aside.
        NotAFile,
        /// A file that cannot be read (no access, an input error), or a link to one.
        Unreadable,
        /// A symbolic link to nothing (its target is gone, or on a disk not mounted): never
        /// followed to create a file.
        DanglingLink,
        /// A symbolic link that leads back to itself, or through too many links.
        LinkLoop,
        Read,
    };
    State state = State::Missing;
    /// The system's error that made the file unreadable; for NotAFile, the file's type bits.
    int error = 0;
    mode_t fileType = 0;
    /// At most maxRecordsFileRead bytes, when state is Read.
    QByteArray bytes;
    /// bytes hold the whole file.
    bool whole = false;
    /// The name is a symbolic link; linkTarget is what it points to, as written in it.
    bool isLink = false;
    QString linkTarget;

    bool operator==(const RecordsFileHead &) const = default;
};

/// Reads the first bytes of the file at path, following a symbolic link. Never writes, never
/// blocks on a special file.
RecordsFileHead readRecordsFileHead(const QString &path,
                                    const FileCalls &calls = FileCalls::system());

/// How a save ended.
struct SaveOutcome
{
    enum class Failure
    {
        None,
        /// The new file could not be created in the folder.
        Create,
        /// Not every byte reached the new file (disk full, file-size limit...).
        Write,
        /// The system could not confirm that the new file's bytes reached the disk.
        Sync,
        /// The new file could not take the old one's place.
        Replace,
        /// The old file is write-protected.
        ReadOnly,
        /// The old file cannot be read, so nothing says what a save would destroy.
        Unreadable,
        /// A directory, a pipe or a device has the file's name.
        NotAFile,
        /// The name is a link to nothing.
        DanglingLink,
        /// The old file did not read as a records file and no copy of it could be kept.
        KeepAside,
    };
    Failure failure = Failure::None;
    /// The file written (the target of a link to a records file), as an absolute path.
    QString filePath;
    /// The cause in French, from the system's error.
    QString detail;
    /// Where the old file, which did not read as a records file, was kept before the save.
    QString keptAside;
    /// What the link kept aside pointed to (left untouched), when the old file was a link.
    QString keptLinkTarget;
    /// What the old file (or the link's target) was, that it was kept aside.
    enum class Kept
    {
        /// Bytes that do not read as records: damaged, or someone else's file.
        Damaged,
        /// A records file left plain, unscrambled.
        PlainCopy,
        Folder,
        Pipe,
        Device,
        Socket,
        /// keptCause says why it cannot be read.
        Unreadable,
        /// The link leads back to itself, or through too many links.
        LinkLoop,
    };
    Kept keptBecause = Kept::Damaged;
    QString keptCause;
    /// The save took place, but the folder's entry could not be brought to the disk: why.
    QString folderNotSynced;

    bool ok() const { return failure == Failure::None; }
};

/// Replaces the records file at path with bytes in one step: a new file beside the one written,
/// its bytes synced to the disk, then renamed over it, then the folder synced. On any failure the
/// old file stays whole and the new one is removed. A link to a records file is followed and its
/// target replaced; a link to anything else (a text, a folder, a device, an unreadable file, a
/// loop of links) is itself kept aside and replaced, its target untouched; a link to nothing is
/// never followed. A folder, a pipe or a device that has the name itself is refused. A file that
/// does not read as a records file written by a save (a damaged file, a plain copy, someone else's
/// file behind a link) is kept first under path + ".illisible" (".illisible.1" and on when taken),
/// never overwriting an earlier copy.
SaveOutcome writeRecordsFileAtomically(const QString &path, QByteArrayView bytes,
                                       const FileCalls &calls = FileCalls::system());

/// The French message that tells the user which file could not be written and why.
QString saveFailureMessage(const SaveOutcome &outcome);

/// What a save that succeeded must tell the user (where an unreadable file was kept, a folder
/// that could not be synced), in French; empty when there is nothing to tell.
QString saveNoticeMessage(const SaveOutcome &outcome);

} // namespace ubrin
