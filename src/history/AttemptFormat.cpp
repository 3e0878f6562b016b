// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the lines of the history: in a new file's form, or in the form the file's header says
// (a user may reorder the columns, add some, or save the file back from a spreadsheet).
#include "AttemptLine.h"

#include <algorithm>

namespace ubrin::history {

namespace {

/// One field of an attempt: its column's name, its text, and whether it is a number (whose
/// decimal mark follows the file's).
struct NamedField
{
    std::string_view name;
    QByteArray text;
    bool number = false;
};

/// The fields of an attempt, in the order a new file has them; the session and the device only
/// when known.
std::vector<NamedField> fieldsOf(const AttemptEntry &entry, QByteArrayView outcome)
{
    std::vector<NamedField> fields{
        {"when", isoWithOffset(entry.when)},
        {"outcome", outcome.toByteArray()},
        {"delay_ms",
         entry.outcome == Outcome::Reaction ? QByteArray::number(entry.delayMs, 'f', 3)
                                            : QByteArray(),
         true},
        {"mode", entry.mode.toUtf8()},
        {"max_wait_s", QByteArray::number(entry.maxWaitS)},
        {"wait_s", QByteArray::number(entry.waitS, 'f', 3), true},
        {"sound", entry.sound.toUtf8()},
    };
    // Without a header the columns are placed by position: a line with the device has a
    // session field, empty if need be, to keep the device in its columns.
    if (!entry.session.isEmpty() || entry.output) {
        fields.push_back({"session", entry.session});
    }
    if (entry.output) {
        fields.push_back({"output", entry.output->key.toUtf8()});
        fields.push_back(
            {"output_delay_ms", QByteArray::number(entry.output->reportedDelayMs, 'f', 3), true});
        fields.push_back(
            {"correction_ms", QByteArray::number(entry.output->correctionMs, 'f', 3), true});
    }
    return fields;
}

bool needsQuotes(std::string_view field, char separator)
{
    return std::any_of(field.begin(), field.end(), [separator](char c) {
        return c == separator || c == '"' || c == '\r' || c == '\n';
    });
}

QByteArray lineOf(const AttemptEntry &entry, QByteArrayView outcome, const Columns &form)
{
    const std::vector<NamedField> fields = fieldsOf(entry, outcome);
    std::vector<std::string> texts;
    const auto textOf = [&](const NamedField &field) {
        std::string text = field.text.toStdString();
        if (field.number && form.decimalComma) {
            std::replace(text.begin(), text.end(), '.', ',');
        }
        return text;
    };
    if (form.names.empty()) {
        for (const NamedField &field : fields) {
            texts.push_back(textOf(field));
        }
    } else {
        for (const std::string &name : form.names) {
            const auto known = std::find_if(fields.begin(), fields.end(),
                                            [&](const NamedField &f) { return f.name == name; });
            // A column of the user's, or one this version does not write: left empty.
            texts.push_back(known != fields.end() ? textOf(*known) : std::string());
        }
        // Device columns the header does not name: a line without a device stays as the
        // header has it.
        if (form.devicesAddedAt >= 0 && !entry.output) {
            texts.resize(std::min(texts.size(), std::size_t(form.devicesAddedAt)));
        }
    }
    QByteArray line = joinFields(texts, form.separator);
    line.append(form.crlf ? "\r\n" : "\n");
    return line;
}

} // namespace

QByteArray joinFields(const std::vector<std::string> &fields, char separator)
{
    QByteArray line;
    line.reserve(96);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line.append(separator);
        }
        const std::string &field = fields[i];
        if (!needsQuotes(field, separator)) {
            line.append(field);
            continue;
        }
        line.append('"');
        for (const char c : field) {
            if (c == '"') {
                line.append('"');
            }
            line.append(c);
        }
        line.append('"');
    }
    return line;
}

QByteArray formatAttemptLine(const AttemptEntry &entry)
{
    return formatAttemptLine(entry, Columns());
}

QByteArray formatAttemptLine(const AttemptEntry &entry, const Columns &form)
{
    return lineOf(entry, outcomeWord(entry.outcome), form);
}

QByteArray formatSetAsideLine(const AttemptEntry &entry)
{
    return formatSetAsideLine(entry, Columns());
}

QByteArray formatSetAsideLine(const AttemptEntry &entry, const Columns &form)
{
    // The attempt's own line with another outcome word, so that a person reading the file sees
    // which attempt it sets aside.
    return lineOf(entry, setAsideWord, form);
}

QByteArray formatRestoredLine(const AttemptEntry &entry, const Columns &form)
{
    return lineOf(entry, restoredWord, form);
}

} // namespace ubrin::history
