// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordsLineFormat.h"

#include "RecordCell.h"
#include "RecordTable.h"
#include "Windows1252.h"

#include <QLocale>

#include <cmath>

namespace ubrin {

namespace {

constexpr char quote = '"';
constexpr char dateMark = '#';
constexpr char comma = ',';
constexpr char cr = '\r';
constexpr char lf = '\n';

// ---- writing ----

/// Marks that only steer the direction of the text around them (left-to-right, right-to-left,
/// Arabic letter mark): locales that write from right to left put them in their short dates.
bool isDirectionMark(QChar c)
{
    return c == QChar(0x200E) || c == QChar(0x200F) || c == QChar(0x061C);
}

QByteArray formattedText(const QString &text)
{
    // Names cannot hold a double quote (the name box refuses it), but a date's text comes from the
    // user's locale: never let a character end the text early or fall outside the code page. A
    // moved date from a locale with digits of its own (Arabic, Persian, Devanagari...) keeps its
    // numbers as Latin digits rather than turning into question marks for good.
    QByteArray bytes;
    bytes.reserve(text.size() + 2);
    bytes += quote;
    for (const QChar c : text) {
        if (const std::optional<char> byte = windows1252::byteFor(c); byte && *byte != quote) {
            bytes += *byte;
        } else if (c.category() == QChar::Number_DecimalDigit) {
            bytes += char('0' + c.digitValue());
        } else if (!isDirectionMark(c)) {
            bytes += '?';
        }
    }
    return bytes + quote;
}

QByteArray formattedNumber(double number)
{
    return QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
}

QByteArray formattedDate(const QDate &date)
{
    // The # form holds a year of four digits and nothing else: a date outside those years (only a
    // system clock gone wild can make one) is kept the way a moved date is, as its shown text.
    if (date.year() < 1 || date.year() > 9999) {
        return formattedText(shownText(date));
    }
    return dateMark + QByteArray::number(date.year()).rightJustified(4, '0') + '-' +
           QByteArray::number(date.month()).rightJustified(2, '0') + '-' +
           QByteArray::number(date.day()).rightJustified(2, '0') + dateMark;
}

struct FormattedCell
{
    QByteArray operator()(std::monostate) const { return {}; }
    QByteArray operator()(const QString &text) const { return formattedText(text); }
    QByteArray operator()(double number) const { return formattedNumber(number); }
    QByteArray operator()(const QDate &date) const { return formattedDate(date); }
};

QByteArray formattedCell(const RecordCell &cell)
{
    return std::visit(FormattedCell{}, cell);
}

QByteArray formattedTime(const std::optional<double> &time)
{
    return time ? formattedNumber(*time) : QByteArray();
}

// ---- reading ----

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// A decimal number as we write it: sign, digits with at most one ".", optional exponent.
std::optional<double> parsedNumber(QByteArrayView token)
{
    qsizetype i = 0;
    const auto digitsFrom = [&token](qsizetype at) {
        qsizetype end = at;
        while (end < token.size() && isDigit(token[end])) {
            ++end;
        }
        return end - at;
    };
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        ++i;
    }
    qsizetype mantissaDigits = digitsFrom(i);
    i += mantissaDigits;
    if (i < token.size() && token[i] == '.') {
        const qsizetype fraction = digitsFrom(i + 1);
        mantissaDigits += fraction;
        i += 1 + fraction;
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
            ++i;
        }
        const qsizetype exponentDigits = digitsFrom(i);
        if (exponentDigits == 0) {
            return std::nullopt;
        }
        i += exponentDigits;
    }
    if (i != token.size()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = token.toByteArray().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

/// yyyy-mm-dd, a real calendar day.
std::optional<QDate> parsedDate(QByteArrayView token)
{
    if (token.size() != 10 || token[4] != '-' || token[7] != '-') {
        return std::nullopt;
    }
    const auto number = [&token](qsizetype at, qsizetype length) {
        int value = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            if (!isDigit(token[i])) {
                return -1;
            }
            value = value * 10 + (token[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    // A part that is not all digits gives -1, which QDate would take as a year before Christ.
    if (year < 0 || month < 0 || day < 0) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

/// What ended a field.
enum class Separator
{
    Comma,
    /// CR LF, the line end that a save writes.
    LineEnd,
    /// CR or LF alone.
    OtherLineEnd,
    EndOfBytes,
};

/// What the reader gave for the next field.
struct NextField
{
    enum class State
    {
        /// value holds the field.
        Taken,
        /// The field is there but cannot be read; the reader has gone past it to the next field.
        Unreadable,
        /// There are no more fields.
        End,
    };
    State state = State::End;
    RecordCell value;
    Separator separator = Separator::EndOfBytes;
    /// Blanks stood before or after the value.
    bool padded = false;
};

/// Takes comma-separated fields one after the other; a line end is only one more separator.
class FieldReader
{
public:
    explicit FieldReader(QByteArrayView bytes) : m_bytes(bytes) {}

    /// The next field. A field that cannot be read is stepped over up to its separator, so the
    /// fields after it are read where they stand.
    NextField next()
    {
        if (m_ended) {
            return {};
        }
        m_padded = skipBlanks();
        if (atEnd()) {
            m_ended = true;
            // Only a field that a comma has opened may be empty at the very end.
            if (!m_afterComma) {
                return {};
            }
            m_afterComma = false;
            return {NextField::State::Taken, RecordCell{}, Separator::EndOfBytes, m_padded};
        }
        if (std::optional<RecordCell> cell = readField()) {
            return {NextField::State::Taken, std::move(*cell), m_separator, m_padded};
        }
        skipToTheNextField();
        return {NextField::State::Unreadable, {}, m_separator, m_padded};
    }

    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    /// The field at the cursor, its separator consumed; nothing if it is malformed.
    std::optional<RecordCell> readField()
    {
        std::optional<RecordCell> cell = valueHere();
        if (!cell || !endOfField()) {
            return std::nullopt;
        }
        return cell;
    }

    /// Goes past the separator that ends the field at the cursor, or to the end of the bytes.
    void skipToTheNextField()
    {
        while (!atEnd() && m_bytes[m_pos] != comma && m_bytes[m_pos] != cr &&
               m_bytes[m_pos] != lf) {
            ++m_pos;
        }
        endOfField();
    }

    /// The value that starts at the cursor: a text, a date or a bare field.
    std::optional<RecordCell> valueHere()
    {
        const char first = m_bytes[m_pos];
        if (first == quote) {
            const std::optional<QByteArrayView> inside = enclosed(quote);
            if (!inside) {
                return std::nullopt;
            }
            return RecordCell{windows1252::decode(*inside)};
        }
        if (first == dateMark) {
            const std::optional<QByteArrayView> inside = enclosed(dateMark);
            const std::optional<QDate> date = inside ? parsedDate(*inside) : std::nullopt;
            if (!date) {
                return std::nullopt;
            }
            return RecordCell{*date};
        }
        return bareField();
    }

    /// The bytes up to the next mark, the marks consumed; nothing if the mark never closes.
    std::optional<QByteArrayView> enclosed(char mark)
    {
        const qsizetype close = m_bytes.indexOf(mark, m_pos + 1);
        if (close < 0) {
            return std::nullopt;
        }
        const QByteArrayView inside = m_bytes.sliced(m_pos + 1, close - m_pos - 1);
        m_pos = close + 1;
        m_padded = skipBlanks() || m_padded;
        return inside;
    }

    /// An unquoted field: empty, or a number.
    std::optional<RecordCell> bareField()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && m_bytes[m_pos] != comma && m_bytes[m_pos] != cr &&
               m_bytes[m_pos] != lf) {
            ++m_pos;
        }
        QByteArrayView token = m_bytes.sliced(start, m_pos - start);
        while (!token.isEmpty() && isBlank(token.back())) {
            token.chop(1);
            m_padded = true;
        }
        if (token.isEmpty()) {
            return RecordCell{};
        }
        if (const std::optional<double> number = parsedNumber(token)) {
            return *number;
        }
        return std::nullopt;
    }

    /// Consumes what ends a field: a comma, a line end (CR LF, CR or LF) or the end of the bytes.
    bool endOfField()
    {
        m_afterComma = false;
        if (atEnd()) {
            m_separator = Separator::EndOfBytes;
            return true;
        }
        switch (m_bytes[m_pos]) {
        case comma:
            ++m_pos;
            m_afterComma = true;
            m_separator = Separator::Comma;
            return true;
        case cr:
            ++m_pos;
            m_separator = Separator::OtherLineEnd;
            if (!atEnd() && m_bytes[m_pos] == lf) {
                ++m_pos;
                m_separator = Separator::LineEnd;
            }
            return true;
        case lf:
            ++m_pos;
            m_separator = Separator::OtherLineEnd;
            return true;
        default:
            return false;
        }
    }

    /// Whether there were any.
    bool skipBlanks()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && isBlank(m_bytes[m_pos])) {
            ++m_pos;
        }
        return m_pos != start;
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
    bool m_ended = false;
    Separator m_separator = Separator::EndOfBytes;
    bool m_padded = false;
};

} // namespace

bool canStoreRecordName(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'"' || c == u'\r' || c == u'\n') {
            return false;
        }
    }
    return windows1252::canEncode(text);
}

QByteArray formatRecordLines(const RecordTable &table)
{
    QByteArray bytes;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        const RecordRank &rank = table.rank(r);
        bytes += formattedCell(rank.name) + comma + formattedTime(rank.timeToSave) + comma +
                 formattedCell(rank.date) + comma + formattedCell(rank.mode) + cr + lf;
    }
    return bytes;
}

FieldReading readRecordFields(QByteArrayView plain, RecordTable &table)
{
    FieldReader reader(plain);
    FieldReading reading;
    bool asSaved = true;
    int fieldIndex = 0;
    // What a save writes: a comma after the first three fields of a line, CR LF after the fourth.
    const auto check = [&asSaved, &fieldIndex](const NextField &read, bool taken) {
        const Separator expected = fieldIndex % 4 == 3 ? Separator::LineEnd : Separator::Comma;
        asSaved = asSaved && taken && !read.padded && read.separator == expected;
        ++fieldIndex;
    };
    const auto take = [&reader, &reading, &check](RecordCell &column) {
        NextField read = reader.next();
        const bool taken = read.state == NextField::State::Taken;
        check(read, taken);
        if (taken) {
            column = std::move(read.value);
            ++reading.fieldsRead;
        }
    };
    // A time column takes a number that a save can hold; a text, a date, an empty or a malformed
    // field there could not be compared, and a time of zero or below (or under a microsecond)
    // beats every reaction. Such a time loads as the default entry's, so a damaged rank 5 never
    // keeps every new time out of the table (and the file from ever being rewritten).
    const auto takeTime = [&reader, &reading, &check](std::optional<double> &column) {
        const NextField read = reader.next();
        const double *number = std::get_if<double>(&read.value);
        const bool storable = number && *number >= RecordTable::shortestStorableTime;
        check(read, storable);
        if (storable) {
            column = *number;
            ++reading.fieldsRead;
        } else if (read.state != NextField::State::End || !column) {
            column = RecordTable::defaultEntryTime;
        }
    };
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        RecordRank &rank = table.rank(r);
        take(rank.name);
        takeTime(rank.loadedTime);
        take(rank.date);
        take(rank.mode);
        rank.timeToSave = rank.loadedTime;
    }
    reading.wellFormed = asSaved && reader.atEnd();
    return reading;
}

} // namespace ubrin
