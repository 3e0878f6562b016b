#include "RecordsFile.h"

#include "Scrambler.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ubrin {

// ---- the bytes on disk ----

QByteArray encodeRecordsFile(const RecordTable &table)
{
    return crypt_decrypt(formatRecordLines(table));
}

FieldReading decodeRecordsFile(QByteArrayView fileBytes, RecordTable &table)
{
    return readRecordFields(crypt_decrypt(fileBytes), table);
}

// ---- reading and writing the file ----

RecordsFileHead readRecordsFileHead(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return {RecordsFileHead::State::Missing, {}};
    }
    // A directory, a pipe or a device is not a records file, and a pipe would block the open.
    if (!info.isFile()) {
        return {RecordsFileHead::State::Unreadable, {}};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {RecordsFileHead::State::Unreadable, {}};
    }
    QByteArray bytes = file.read(maxRecordsFileRead);
    if (file.error() != QFileDevice::NoError) {
        return {RecordsFileHead::State::Unreadable, {}};
    }
    return {RecordsFileHead::State::Read, std::move(bytes)};
}

SaveOutcome writeRecordsFileAtomically(const QString &path, QByteArrayView bytes)
{
    SaveOutcome outcome;
    outcome.filePath = QFileInfo(path).absoluteFilePath();
    QSaveFile file(path);
    // Writing in place when no new file can be made beside the old one would risk the records.
    file.setDirectWriteFallback(false);
    const auto fail = [&file, &outcome](SaveOutcome::Failure failure) {
        outcome.failure = failure;
        outcome.detail = file.errorString();
        file.cancelWriting();
        return outcome;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(SaveOutcome::Failure::Create);
    }
    // commit() can succeed after a short write, replacing the old file with a cut one: check
    // every step before it.
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        return fail(SaveOutcome::Failure::Write);
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        return fail(SaveOutcome::Failure::Write);
    }
    if (!file.commit()) {
        outcome.failure = file.error() == QFileDevice::RenameError ? SaveOutcome::Failure::Replace
                                                                   : SaveOutcome::Failure::Write;
        outcome.detail = file.errorString();
    }
    return outcome;
}

QString saveFailureMessage(const SaveOutcome &outcome)
{
    QString reason;
    switch (outcome.failure) {
    case SaveOutcome::Failure::None:
        return {};
    case SaveOutcome::Failure::Create:
        reason = QStringLiteral("impossible de créer le fichier dans ce dossier");
        break;
    case SaveOutcome::Failure::Write:
        reason = QStringLiteral("l'écriture est restée incomplète (disque plein ?)");
        break;
    case SaveOutcome::Failure::Replace:
        reason = QStringLiteral("impossible de remplacer l'ancien fichier");
        break;
    }
    const QString detail = outcome.detail.isEmpty() ? QString() : u" (" + outcome.detail + u')';
    return u"Le record n'a pas pu être enregistré dans le fichier « " + outcome.filePath +
           u" » : " + reason + detail + u".\nLes records déjà enregistrés n'ont pas changé. " +
           u"Corrigez le problème puis appuyez de nouveau sur OK.";
}

// ---- the table and its file ----

RecordsFile::RecordsFile(QString filePath, ShownTextsSink sink)
    : m_filePath(std::move(filePath)), m_sink(std::move(sink))
{
}

RecordsFile::LoadResult RecordsFile::load_Record()
{
    const RecordsFileHead head = readRecordsFileHead(m_filePath);
    const LoadResult result =
        head.state == RecordsFileHead::State::Missing ? storeDefaultEntries() : take(head);
    record_Valeur();
    return result;
}

SaveOutcome RecordsFile::sov_record(const NewRecord &entry)
{
    RecordTable next = m_table;
    next.tri(entry);
    const SaveOutcome outcome = writeRecordsFileAtomically(m_filePath, encodeRecordsFile(next));
    if (!outcome.ok()) {
        return outcome;
    }
    m_table = next;
    take(readRecordsFileHead(m_filePath));
    record_Valeur();
    return outcome;
}

void RecordsFile::record_Valeur()
{
    m_table.record_Valeur();
    if (!m_sink) {
        return;
    }
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        m_sink(r, m_table.rank(r).shown);
    }
}

RecordsFile::LoadResult RecordsFile::storeDefaultEntries()
{
    // Nothing is inserted on the way: a file that vanished while the program ran comes back as
    // the defaults, not as a mix of defaults and the old entries still in the table.
    m_table.setDefaultEntries();
    if (!writeRecordsFileAtomically(m_filePath, encodeRecordsFile(m_table)).ok()) {
        return LoadResult::DefaultSaveFailed;
    }
    take(readRecordsFileHead(m_filePath));
    return LoadResult::DefaultSaved;
}

RecordsFile::LoadResult RecordsFile::take(const RecordsFileHead &head)
{
    if (head.state != RecordsFileHead::State::Read) {
        // Unreadable, or gone right after a save: keep what the table holds, and never start a
        // default save from here.
        return LoadResult::Unreadable;
    }
    return decodeRecordsFile(head.bytes, m_table).complete() ? LoadResult::Read
                                                             : LoadResult::ReadPartly;
}

} // namespace ubrin
