// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryExport.h"

#include "AttemptLine.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace ubrin::history {

namespace {

// The three bytes of the UTF-8 mark, both looked for at the start of the source and written at the
// start of a spreadsheet.
const QByteArrayView byteOrderMark("\xef\xbb\xbf");

QString readFailure(const QString &path, const QFileDevice &file)
{
    return QStringLiteral("Lecture de %1 impossible : %2").arg(path, file.errorString());
}

QString writeFailure(const QString &path, const QFileDevice &file)
{
    return QStringLiteral("Écriture de %1 impossible : %2").arg(path, file.errorString());
}

/// "245.250", "-3.5": a number a spreadsheet in French reads only with a decimal comma. Dates,
/// names and whole numbers are left as they are.
bool plainDecimal(const std::string &field)
{
    const std::size_t start = !field.empty() && field.front() == '-' ? 1 : 0;
    const std::size_t point = field.find('.');
    // The point needs something on both sides: "245", ".5", "-.5" and "5." all stay as they are.
    if (point == std::string::npos || point == start || point + 1 == field.size()) {
        return false;
    }
    // Exactly one point may appear, so a date such as "12.03.2024" passes the character test but
    // fails the count.
    return std::all_of(field.begin() + std::ptrdiff_t(start), field.end(),
                       [](char c) { return c == '.' || (c >= '0' && c <= '9'); }) &&
           std::count(field.begin(), field.end(), '.') == 1;
}

/// The line end a line was read with, and the line without it.
QByteArrayView withoutEnd(QByteArrayView line)
{
    // LF goes first: in a CR LF pair the CR is last only once the LF is gone.
    if (line.endsWith('\n')) {
        line.chop(1);
    }
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return line;
}

} // namespace

QByteArray frenchSpreadsheetLine(QByteArrayView line, char separator)
{
    std::vector<std::string> fields = splitLine(line, separator);
    for (std::string &field : fields) {
        if (plainDecimal(field)) {
            std::replace(field.begin(), field.end(), '.', ',');
        }
    }
    // Semicolons keep the new decimal commas from being read as separators: "a,245.250" split at
    // commas becomes "a;245,250".
    return joinFields(fields, ';');
}

std::optional<QString> exportHistory(const QString &source, const QString &target, ExportForm form,
                                     const ExportFilter &keep)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return readFailure(source, in);
    }
    // Writes go to a temporary file until commit(), so every early return below leaves target
    // untouched.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return writeFailure(target, out);
    }
    const auto write = [&out](QByteArrayView bytes) {
        return out.write(bytes.data(), bytes.size()) == bytes.size();
    };
    if (form == ExportForm::AsIs && !keep) {
        // The file as it is, byte for byte.
        QByteArray block;
        // An empty block means the end or a read error alike; in.error() after the loops tells
        // them apart.
        while (!(block = in.read(1 << 20)).isEmpty()) {
            if (!write(block)) {
                return writeFailure(target, out);
            }
        }
    } else {
        Columns columns;
        bool first = true;
        std::string sound;
        std::string session;
        while (!in.atEnd()) {
            QByteArray raw = in.readLine();
            if (raw.isEmpty()) {
                break;
            }
            // The views line, mark and text point into raw, so they hold only for this turn of the
            // loop.
            QByteArrayView line = raw;
            const bool isFirst = first;
            first = false;
            QByteArrayView mark;
            // The mark is taken off so that the header test sees the first column's name; the AsIs
            // form writes it back.
            if (isFirst && line.startsWith(byteOrderMark)) {
                mark = line.first(byteOrderMark.size());
                line = line.sliced(byteOrderMark.size());
            }
            const QByteArrayView text = withoutEnd(line);
            // A line that starts with a digit is taken as data without trying it as a header.
            const std::optional<Columns> header =
                text.isEmpty() || (text.front() >= '0' && text.front() <= '9')
                    ? std::nullopt
                    : Columns::fromHeader(text);
            if (header && !isFirst) {
                // A second header (two files put end to end) says nothing a kept line needs.
                continue;
            }
            if (header) {
                columns = *header;
            } else if (isFirst && form == ExportForm::FrenchSpreadsheet) {
                // A file without a header gets this version's, so that the columns are named.
                if (!write(QByteArrayView(byteOrderMark)) ||
                    !write(QByteArray(frenchSpreadsheetLine(headerLine, ',') + "\r\n"))) {
                    return writeFailure(target, out);
                }
            }
            // The first header skips the filter. With a filter, unreadable lines are dropped
            // before keep is called; without one they are copied too.
            if (!header && keep) {
                const ParsedLine parsed = parseHistoryLine(text, columns, sound, session);
                if (parsed.kind == ParsedLine::Kind::Unreadable ||
                    !keep(parsed.attempt,
                          QByteArrayView(session.data(), qsizetype(session.size())))) {
                    continue;
                }
            }
            bool written = true;
            if (form == ExportForm::AsIs) {
                // line still has its own end, so LF, CR LF or a cut last line come out unchanged.
                written = write(mark) && write(line);
            } else if (!text.isEmpty()) {
                // The mark goes before the header only; a file without one got its mark above.
                // Blank lines are left out of this form.
                written =
                    (!header || write(QByteArrayView(byteOrderMark))) &&
                    write(QByteArray(frenchSpreadsheetLine(text, columns.separator) + "\r\n"));
            }
            if (!written) {
                return writeFailure(target, out);
            }
        }
    }
    // Must come before commit(), or a source read only in part would replace target.
    if (in.error() != QFileDevice::NoError) {
        return readFailure(source, in);
    }
    if (!out.commit()) {
        return writeFailure(target, out);
    }
    return std::nullopt;
}

} // namespace ubrin::history
