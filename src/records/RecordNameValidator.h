#pragma once

#include <QValidator>

namespace ubrin {

/// Refuses, as it is typed or pasted, any text that the records file cannot carry as a name, the
/// way the box refuses a 13th character: the edit does not happen, and nothing is changed.
class RecordNameValidator final : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

} // namespace ubrin
