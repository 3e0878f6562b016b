/*
 * Checks each character for a quote or line end, then applies the Windows-1252 test.
 */
#include "RecordName.h"

#include "Windows1252.h"

namespace ubrin {

bool canStoreRecordName(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'"' || c == u'\r' || c == u'\n') {
            return false;
        }
    }
    return windows1252::canEncode(text);
}

} // namespace ubrin
