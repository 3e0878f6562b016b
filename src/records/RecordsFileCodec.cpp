/*
 * Converts the records table to scrambled bytes and back.
 */
#include "RecordsFileCodec.h"

#include "Scrambler.h"

namespace ubrin {

QByteArray encodeRecordsFile(const RecordTable &table)
{
    return crypt_decrypt(formatRecordLines(table));
}

FieldReading decodeRecordsFile(QByteArrayView fileBytes, RecordTable &table)
{
    // Reading back a save relies on crypt_decrypt undoing itself.
    return readRecordFields(crypt_decrypt(fileBytes), table);
}

} // namespace ubrin
