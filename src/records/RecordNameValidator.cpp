#include "RecordNameValidator.h"

#include "RecordName.h"

namespace ubrin {

QValidator::State RecordNameValidator::validate(QString &input, int &) const
{
    // The empty name is acceptable here: OK answers it with its own message.
    return canStoreRecordName(input) ? Acceptable : Invalid;
}

} // namespace ubrin
