// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordsFile.h"

#include "LeftoverSaves.h"
#include "Scrambler.h"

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

RecordsReading readRecordsFileBytes(QByteArrayView fileBytes, bool whole, RecordTable &table)
{
    RecordTable scrambled = table;
    const FieldReading asScrambled = readRecordFields(crypt_decrypt(fileBytes), scrambled);
    if (whole && asScrambled.wellFormed) {
        table = scrambled;
        return {RecordsForm::Scrambled, asScrambled};
    }
    // A plain file scrambled reads as noise, and a scrambled one read plain too: only a whole
    // records file is taken as plain.
    RecordTable plain = table;
    const FieldReading asPlain = readRecordFields(fileBytes, plain);
    if (whole && asPlain.wellFormed) {
        table = plain;
        return {RecordsForm::Plain, asPlain};
    }
    table = scrambled;
    return {RecordsForm::Damaged, asScrambled};
}

// ---- the table and its file ----

RecordsFile::RecordsFile(QString filePath, ShownTextsSink sink)
    : m_filePath(std::move(filePath)), m_sink(std::move(sink))
{
}

RecordsFile::LoadResult RecordsFile::load_Record()
{
    // A save killed between its new file's creation and the rename left that file behind.
    removeLeftoverSaves(m_filePath, m_calls);
    const RecordsFileHead head = readRecordsFileHead(m_filePath, m_calls);
    m_lastHead = head;
    const LoadResult result =
        head.state == RecordsFileHead::State::Missing ? storeDefaultEntries() : take(head);
    record_Valeur();
    return result;
}

SaveOutcome RecordsFile::sov_record(const NewRecord &entry)
{
    // The name dialog may have been up for long: records that reached the file since the last
    // load (a disk plugged back in, another copy's save) are read first, so that a save never
    // replaces records it has not seen.
    if (const RecordsFileHead head = readRecordsFileHead(m_filePath, m_calls); head != m_lastHead) {
        take(head);
        record_Valeur();
    }
    RecordTable next = m_table;
    next.tri(entry);
    const SaveOutcome outcome =
        writeRecordsFileAtomically(m_filePath, encodeRecordsFile(next), m_calls);
    if (!outcome.ok()) {
        return outcome;
    }
    m_table = next;
    take(readRecordsFileHead(m_filePath, m_calls));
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
    // Nothing is inserted on the way. The default entries set names, times and dates only, so a
    // file that vanished while the program ran comes back with the defaults and each rank's mode
    // from before, as the first version wrote it.
    m_table.setDefaultEntries();
    if (!writeRecordsFileAtomically(m_filePath, encodeRecordsFile(m_table), m_calls).ok()) {
        return LoadResult::DefaultSaveFailed;
    }
    take(readRecordsFileHead(m_filePath, m_calls));
    return LoadResult::DefaultSaved;
}

RecordsFile::LoadResult RecordsFile::take(const RecordsFileHead &head)
{
    m_lastHead = head;
    if (head.state != RecordsFileHead::State::Read) {
        // Unreadable, or gone right after a save: keep what the table holds, and never start a
        // default save from here. At the first load of a run there is nothing to keep: the
        // default entries stand in, in memory only, so that a new time can still be offered (its
        // save then says why the file cannot take it).
        bool nothingLoaded = true;
        for (int r = 1; r <= RecordTable::rankCount; ++r) {
            nothingLoaded = nothingLoaded && !m_table.rank(r).loadedTime;
        }
        if (nothingLoaded) {
            m_table.setDefaultEntries();
            for (int r = 1; r <= RecordTable::rankCount; ++r) {
                m_table.rank(r).loadedTime = m_table.rank(r).timeToSave;
            }
        }
        return LoadResult::Unreadable;
    }
    const RecordsReading reading = readRecordsFileBytes(head.bytes, head.whole, m_table);
    if (reading.form == RecordsForm::Plain) {
        return LoadResult::ReadPlain;
    }
    return reading.fields.complete() ? LoadResult::Read : LoadResult::ReadPartly;
}

} // namespace ubrin
