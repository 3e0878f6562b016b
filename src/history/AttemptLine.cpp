// SPDX-License-Identifier: GPL-3.0-or-later
#include "AttemptLine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace ubrin::history {

namespace {

// Turns attempts into lines of comma-separated text and reads such lines back. Writing goes
// through formatAttemptLine, whose output formatSetAsideLine reuses with one word changed. For
// reading, Columns::fromHeader finds where each field sits, then parseHistoryLine splits a line,
// takes its time first and checks the other fields. Both sides must agree on column order, outcome
// words and date layout. Nothing is kept between calls but the per-thread buffers that hold
// unquoted fields.
constexpr qint64 msPerDay = 86'400'000;

/// Reads exactly count digits at pos.
bool digits(std::string_view s, std::size_t pos, std::size_t count, int &value)
{
    if (pos + count > s.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

/// The decimals the program writes, "245.250" (or "245,250"): read exactly as from_chars would,
/// without it.
bool parsePlainDecimal(std::string_view s, double &value)
{
    std::uint64_t digitsValue = 0;
    int digitCount = 0;
    int decimals = -1;
    for (const char c : s) {
        // A spreadsheet in French writes its decimals with a comma.
        if ((c == '.' || c == ',') && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9' || ++digitCount > 15) {
            return false;
        }
        digitsValue = digitsValue * 10 + static_cast<std::uint64_t>(c - '0');
        if (decimals >= 0) {
            ++decimals;
        }
    }
    if (digitCount == 0) {
        return false;
    }
    constexpr std::array<double, 16> powers{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Both are exact doubles, so the quotient is the correctly rounded value of the text.
    value =
        static_cast<double>(digitsValue) / powers[static_cast<std::size_t>(std::max(decimals, 0))];
    return true;
}

// Tries the plain form first and leaves the rest, such as "1e3" or "-2", to from_chars. The whole
// field must be consumed, and isfinite refuses the "inf" and "nan" that from_chars accepts.
bool parseNumber(std::string_view s, double &value)
{
    if (s.empty()) {
        return false;
    }
    if (parsePlainDecimal(s, value)) {
        return true;
    }
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

bool parseInt(std::string_view s, int &value)
{
    if (s.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size();
}

/// A number of the device columns, which may be below zero (a correction); NaN when it is no
/// number.
float signedNumberOr(std::string_view s)
{
    const bool negative = !s.empty() && s.front() == '-';
    if (negative) {
        s.remove_prefix(1);
    }
    double value = 0.0;
    if ((!s.empty() && s.front() == '-') || !parseNumber(s, value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return static_cast<float>(negative ? -value : value);
}

/// The most columns a line is split into: the fields read are among the first ones.
constexpr std::size_t mostColumns = 32;
using Fields = std::array<std::string_view, mostColumns>;
using Scratch = std::array<std::string, mostColumns>;

/// Splits a line into its first fields, RFC 4180 style; quoted fields are unquoted into scratch.
/// The number of fields (those past mostColumns counted, not kept), or -1 when a quoted field is
/// not closed properly.
int splitFields(std::string_view line, Fields &fields, Scratch &scratch, char separator = ',')
{
    std::size_t pos = 0;
    int count = 0;
    std::string extra;
    for (;;) {
        std::string_view field;
        const bool kept = static_cast<std::size_t>(count) < mostColumns;
        if (pos < line.size() && line[pos] == '"') {
            std::string &out = kept ? scratch[static_cast<std::size_t>(count)] : extra;
            out.clear();
            ++pos;
            for (;;) {
                if (pos >= line.size()) {
                    return -1;
                }
                if (line[pos] == '"') {
                    if (pos + 1 < line.size() && line[pos + 1] == '"') {
                        out.push_back('"');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                out.push_back(line[pos++]);
            }
            if (pos < line.size() && line[pos] != separator) {
                return -1;
            }
            field = out;
        } else {
            const std::size_t comma = line.find(separator, pos);
            const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
            field = line.substr(pos, end - pos);
            pos = end;
        }
        if (kept) {
            fields[static_cast<std::size_t>(count)] = field;
        }
        ++count;
        if (pos >= line.size()) {
            break;
        }
        ++pos; // the separator
    }
    return count;
}

/// Fields a line cannot be read without. A header may leave out the sound, the session and the
/// device (a user who removed the sound column still has every time).
constexpr std::array<bool, Columns::Count> requiredField{true,  true,  true,  true,  true, true,
                                                         false, false, false, false, false};

std::optional<Outcome> outcomeOf(std::string_view word)
{
    if (word == "reaction") {
        return Outcome::Reaction;
    }
    if (word == "false_start") {
        return Outcome::FalseStart;
    }
    if (word == "timeout") {
        return Outcome::Timeout;
    }
    return std::nullopt;
}

} // namespace

std::optional<Mode> modeOf(std::string_view word)
{
    if (word == "Rapide") {
        return Mode::Rapide;
    }
    // The UTF-8 bytes of "Réelle". The literal is cut in two because the "e" after \xa9 is a
    // hexadecimal digit and would be taken into the escape.
    if (word == "R\xc3\xa9"
                "elle") {
        return Mode::Reelle;
    }
    return std::nullopt;
}

std::optional<Mode> modeOf(const QString &text)
{
    const QByteArray word = text.toUtf8();
    return modeOf(std::string_view(word.constData(), std::size_t(word.size())));
}

// Rounds down before 1970 too, where plain division would round toward zero: a local time of -1 ms
// gives -(86,400,000 / 86,400,000) = -1, not day 0. At +01:00, 23:30 UTC on day 0 becomes
// 88,200,000 ms, so day 1.
qint64 Attempt::localDay() const
{
    const qint64 local = whenMs + qint64(offsetS) * 1000;
    return local >= 0 ? local / msPerDay : -((-local + msPerDay - 1) / msPerDay);
}

QByteArrayView outcomeWord(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Reaction:
        return "reaction";
    case Outcome::FalseStart:
        return "false_start";
    case Outcome::Timeout:
        return "timeout";
    }
    return "reaction";
}

QByteArray isoWithOffset(const QDateTime &when)
{
    const int offset = when.offsetFromUtc();
    // The wall-clock time as lived where it was written, then its offset, always as +HH:MM.
    const QDateTime local = when.toOffsetFromUtc(offset);
    QByteArray text = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toLatin1();
    const int minutes = std::abs(offset) / 60;
    text.append(offset < 0 ? '-' : '+');
    text.append(QByteArray::number(minutes / 60).rightJustified(2, '0'));
    text.append(':');
    text.append(QByteArray::number(minutes % 60).rightJustified(2, '0'));
    return text;
}

// Checks the text from left to right and writes utcMs and offsetS only when all of it is accepted,
// so a failure leaves both as they were.
bool parseIsoWithOffset(QByteArrayView text, qint64 &utcMs, qint32 &offsetS)
{
    const std::string_view s(text.data(), static_cast<std::size_t>(text.size()));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
    // The first 19 characters have fixed places. The length test comes before s[4] is read, so
    // that none of the separators is looked up past the end.
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) ||
        s[7] != '-' || !digits(s, 8, 2, d) || s[10] != 'T' || !digits(s, 11, 2, h) ||
        s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se)) {
        return false;
    }
    const std::chrono::year_month_day date{std::chrono::year(y),
                                           std::chrono::month(static_cast<unsigned>(mo)),
                                           std::chrono::day(static_cast<unsigned>(d))};
    if (!date.ok() || h > 23 || mi > 59 || se > 59) {
        return false;
    }
    std::size_t pos = 19;
    if (pos < s.size() && s[pos] == '.') {
        if (!digits(s, pos + 1, 3, ms)) {
            return false;
        }
        pos += 4;
    }
    int offsetMinutes = 0;
    if (pos < s.size() && s[pos] == 'Z') {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int oh = 0, om = 0;
        if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
            !digits(s, pos + 4, 2, om) || oh > 18 || om > 59) {
            return false;
        }
        offsetMinutes = (oh * 60 + om) * (s[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        // A time without its offset cannot be placed.
        return false;
    }
    if (pos != s.size()) {
        return false;
    }
    // Worked through for 07:01:02.345+01:00: 25,262,345 ms after local midnight, less 3,600,000
    // for the offset, gives 21,662,345, or 06:01:02.345 UTC.
    const qint64 localMs =
        qint64(std::chrono::sys_days(date).time_since_epoch().count()) * msPerDay +
        ((h * 60 + mi) * 60 + se) * qint64(1000) + ms;
    offsetS = offsetMinutes * 60;
    utcMs = localMs - qint64(offsetS) * 1000;
    return true;
}

std::vector<std::string> splitLine(QByteArrayView line, char separator)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

std::optional<Columns> Columns::fromHeader(QByteArrayView line)
{
    std::string_view text(line.data(), static_cast<std::size_t>(line.size()));
    Columns columns;
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
        columns.crlf = true;
    }
    // A header begins with the name of a column, never with a date; a spreadsheet may quote it.
    const auto known = [](std::string_view name) {
        return std::find(columnNames.begin(), columnNames.end(), name) != columnNames.end();
    };
    const auto firstName = [&](char separator) {
        std::string_view first = text.substr(0, std::min(text.find(separator), text.size()));
        if (first.size() >= 2 && first.front() == '"' && first.back() == '"') {
            first = first.substr(1, first.size() - 2);
        }
        return first;
    };
    if (known(firstName(','))) {
        columns.separator = ',';
    } else if (known(firstName(';'))) {
        columns.separator = ';';
        columns.decimalComma = true;
    } else {
        return std::nullopt;
    }
    Fields fields;
    Scratch scratch;
    const int count = splitFields(text, fields, scratch, columns.separator);
    if (count < 0) {
        return std::nullopt;
    }
    columns.at.fill(-1);
    for (int i = 0; i < std::min(count, int(mostColumns)); ++i) {
        const std::string_view field = fields[static_cast<std::size_t>(i)];
        columns.names.emplace_back(field);
        const auto name = std::find(columnNames.begin(), columnNames.end(), field);
        if (name != columnNames.end() && columns.at[std::size_t(name - columnNames.begin())] < 0) {
            columns.at[std::size_t(name - columnNames.begin())] = i;
        }
    }
    // The header of a file begun before the session column: the lines appended since write it
    // where this version does, after the others.
    if (columns.at[Session] < 0 && count == Session &&
        std::equal(columns.at.begin(), columns.at.begin() + Session, Columns().at.begin())) {
        columns.at[Session] = Session;
        columns.names.emplace_back(columnNames[Session]);
    }
    // The header of a file begun before the device columns: the lines appended since write them
    // after the others too, or the device of every new attempt would be lost.
    if (columns.at[Output] < 0 && columns.names.size() == Output &&
        std::equal(columns.at.begin(), columns.at.begin() + Output, Columns().at.begin())) {
        columns.devicesAddedAt = Output;
        for (std::size_t f = Output; f < Count; ++f) {
            columns.at[f] = static_cast<int>(f);
            columns.names.emplace_back(columnNames[f]);
        }
    }
    if (columns.at[When] < 0) {
        return std::nullopt;
    }
    columns.required = 0;
    for (std::size_t f = 0; f < Count; ++f) {
        if (requiredField[f]) {
            // A header without a column every line needs: no line of it can be read.
            columns.required = std::max(columns.required, columns.at[f] < 0 ? int(mostColumns) + 1
                                                                            : columns.at[f] + 1);
        }
    }
    return columns;
}

ParsedLine parseHistoryLine(QByteArrayView line, const Columns &columns, std::string &sound,
                            std::string &session, LineOutput *output)
{
    ParsedLine parsed;
    std::string_view text(line.data(), static_cast<std::size_t>(line.size()));
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    Fields all;
    // Kept from line to line: most lines need no unquoting, and none needs a new buffer.
    thread_local Scratch scratch;
    const int count = splitFields(text, all, scratch, columns.separator);
    if (count < 0) {
        return parsed;
    }
    const auto field = [&](Columns::Field f) {
        const int at = columns.at[f];
        return at >= 0 && at < std::min(count, int(mostColumns)) ? all[std::size_t(at)]
                                                                 : std::string_view();
    };
    Attempt &a = parsed.attempt;
    const std::string_view when = field(Columns::When);
    if (!parseIsoWithOffset(QByteArrayView(when.data(), qsizetype(when.size())), a.whenMs,
                            a.offsetS)) {
        return parsed;
    }
    session.assign(field(Columns::Session));
    if (field(Columns::Outcome) == setAsideWord) {
        parsed.kind = ParsedLine::Kind::SetAside;
        return parsed;
    }
    if (field(Columns::Outcome) == restoredWord) {
        parsed.kind = ParsedLine::Kind::Restored;
        return parsed;
    }
    if (count < columns.required) {
        return parsed;
    }
    const auto outcome = outcomeOf(field(Columns::Outcome));
    const auto mode = modeOf(field(Columns::Mode));
    if (!outcome || !mode) {
        return parsed;
    }
    a.outcome = *outcome;
    a.mode = *mode;
    const std::string_view delay = field(Columns::Delay);
    if (a.outcome == Outcome::Reaction) {
        // A time no press can take is a damaged line, not a reaction to average.
        if (!parseNumber(delay, a.delayMs) || a.delayMs <= 0.0 || a.delayMs >= longestDelayMs) {
            return parsed;
        }
    } else if (!delay.empty()) {
        return parsed;
    }
    if (!parseInt(field(Columns::MaxWait), a.maxWaitS) || a.maxWaitS <= 0 ||
        !parseNumber(field(Columns::Wait), a.waitS) || a.waitS < 0.0) {
        return parsed;
    }
    sound.assign(field(Columns::Sound));
    if (output) {
        const int at = columns.at[Columns::Output];
        output->recorded = at >= 0 && at < count;
        output->name.assign(field(Columns::Output));
        output->reportedDelayMs = signedNumberOr(field(Columns::OutputDelay));
        output->correctionMs = signedNumberOr(field(Columns::Correction));
    }
    parsed.kind = ParsedLine::Kind::Attempt;
    return parsed;
}

// Assumes the default column order, so a file whose header differs needs parseHistoryLine. A
// set-aside mark gives nothing here, like an unreadable line, and the session is dropped.
std::optional<Attempt> parseAttemptLine(QByteArrayView line, std::string &sound)
{
    std::string session;
    const ParsedLine parsed = parseHistoryLine(line, Columns(), sound, session);
    if (parsed.kind != ParsedLine::Kind::Attempt) {
        return std::nullopt;
    }
    return parsed.attempt;
}

} // namespace ubrin::history
