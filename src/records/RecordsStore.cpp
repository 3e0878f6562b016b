#include "RecordsStore.h"

#include "RecordsFileCodec.h"

namespace ubrin {

RecordsStore::RecordsStore(QString filePath, ShownTextsSink sink)
    : m_filePath(std::move(filePath)), m_sink(std::move(sink))
{
}

RecordsStore::LoadResult RecordsStore::load_Record()
{
    const RecordsFileHead head = readRecordsFileHead(m_filePath);
    const LoadResult result =
        head.state == RecordsFileHead::State::Missing ? storeDefaultEntries() : take(head);
    record_Valeur();
    return result;
}

SaveOutcome RecordsStore::sov_record(const NewRecord &entry)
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

void RecordsStore::record_Valeur()
{
    m_table.record_Valeur();
    if (!m_sink) {
        return;
    }
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        m_sink(r, m_table.rank(r).shown);
    }
}

RecordsStore::LoadResult RecordsStore::storeDefaultEntries()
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

RecordsStore::LoadResult RecordsStore::take(const RecordsFileHead &head)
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
