// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryReader.h"

#include "AttemptLine.h"
#include "SystemError.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ubrin::history {

namespace {

constexpr qint64 blockSize = 1 << 20;
const QByteArrayView byteOrderMark("\xef\xbb\xbf");
// Below this many lines one thread reads faster than several start.
constexpr qsizetype linesPerThreadAtLeast = 50'000;
constexpr unsigned mostThreads = 8;
// The backward scan notes where every this many lines begin, to split the reading.
constexpr qsizetype markEvery = 16'384;

/// The part of the file to read: from start to the end, holding lines line ends. marks are
/// offsets of line starts, every markEvery lines counted from the end, latest first.
struct Span
{
    qint64 start = 0;
    /// Where reading stops: the end of the file, or the end of the last line when what follows
    /// it is longer than a line can be.
    qint64 end = 0;
    qsizetype lines = 0;
    std::vector<qint64> marks;
    /// Whether the lines before start were left out.
    bool truncated = false;
    /// Whether the file ends with an overlong line without its end, left unread.
    bool overlongTail = false;
};

/// Finds where the last maxLines lines begin, scanning back from the end. A cut last line
/// (without its LF) comes on top of them.
Span lastLines(QFile &file, qint64 size, qsizetype maxLines)
{
    Span span;
    span.end = size;
    QByteArray block;
    qint64 end = size;
    qsizetype seen = 0;
    while (end > 0) {
        const qint64 begin = std::max<qint64>(0, end - blockSize);
        if (!file.seek(begin)) {
            return span;
        }
        block = file.read(end - begin);
        const char *data = block.constData();
        auto length = static_cast<std::size_t>(block.size());
        while (length > 0) {
            const void *found = ::memrchr(data, '\n', length);
            if (!found) {
                break;
            }
            length = static_cast<std::size_t>(static_cast<const char *>(found) - data);
            if (seen == 0 && size - (begin + static_cast<qint64>(length) + 1) > maxLineBytes) {
                span.end = begin + static_cast<qint64>(length) + 1;
                span.overlongTail = true;
            }
            // The LF that ends the last complete line counts as the first; the window begins
            // right after the (maxLines + 1)-th.
            if (++seen > maxLines) {
                span.start = begin + static_cast<qint64>(length) + 1;
                span.lines = maxLines;
                span.truncated = true;
                return span;
            }
            if (seen > 1 && (seen - 1) % markEvery == 0) {
                span.marks.push_back(begin + static_cast<qint64>(length) + 1);
            }
        }
        end = begin;
    }
    if (seen == 0 && size > maxLineBytes) {
        // One line and no end at all.
        span.end = 0;
        span.overlongTail = true;
    }
    span.lines = seen;
    return span;
}

/// A line that sets an attempt aside (or takes that back), by its time and session.
struct Mark
{
    qint64 whenMs = 0;
    quint32 session = 0;
    bool aside = true;
};

/// Reads the lines of one stretch of the file into its slice of the attempts. Each reader has
/// cache lines of its own: its counters change at every line, beside the other threads'.
class alignas(64) StretchReader
{
public:
    StretchReader(Attempt *out, qsizetype room, const Columns &columns)
        : m_out(out), m_room(room), m_columns(columns)
    {
    }

    /// Reads [from, to) of the file at path; the last stretch may end with a cut line.
    void read(const QString &path, qint64 from, qint64 to, bool last)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(from)) {
            error = QStringLiteral("lecture impossible");
            return;
        }
        QByteArray pending;
        // A line past maxLineBytes is dropped as it comes, never held whole.
        bool overlong = false;
        bool first = from == 0;
        QByteArray block(blockSize, Qt::Uninitialized);
        qint64 left = to - from;
        while (left > 0) {
            const qint64 got = file.read(block.data(), std::min(blockSize, left));
            if (got <= 0) {
                if (got < 0) {
                    error = QStringLiteral("erreur de lecture du disque");
                }
                break;
            }
            left -= got;
            const char *data = block.constData();
            qsizetype from = 0;
            if (first) {
                first = false;
                // Spreadsheets begin their UTF-8 files with a byte-order mark.
                if (QByteArrayView(data, got).startsWith(byteOrderMark)) {
                    from = byteOrderMark.size();
                }
            }
            for (;;) {
                const void *found =
                    std::memchr(data + from, '\n', static_cast<std::size_t>(got - from));
                if (!found) {
                    break;
                }
                const qsizetype lf = static_cast<const char *>(found) - data;
                if (overlong || pending.size() + (lf - from) > maxLineBytes) {
                    ++skipped;
                    overlong = false;
                    pending.clear();
                } else if (!pending.isEmpty()) {
                    pending.append(data + from, lf - from);
                    line(pending);
                    pending.clear();
                } else {
                    line(QByteArrayView(data + from, lf - from));
                }
                from = lf + 1;
            }
            if (!overlong && pending.size() + (got - from) > maxLineBytes) {
                overlong = true;
                pending.clear();
            } else if (!overlong) {
                pending.append(data + from, got - from);
            }
        }
        if (!pending.isEmpty() || overlong) {
            // No line end: the program was stopped while writing it.
            cutLastLine = last;
            ++skipped;
        }
    }

    qsizetype kept = 0;
    qsizetype skipped = 0;
    bool cutLastLine = false;
    std::optional<QString> error;
    std::vector<std::string> sounds;
    /// The sessions named in this stretch; the first is none.
    std::vector<std::string> sessions{std::string()};
    /// The marks that set attempts aside or take that back, in the file's order: their times
    /// and sessions (indices in sessions).
    std::vector<Mark> marks;

private:
    void line(QByteArrayView text)
    {
        if (!text.isEmpty() && text.back() == '\r') {
            text.chop(1);
        }
        // A header, this version's or another's, names the columns: the first one was read
        // before the stretches were shared out.
        if (text.isEmpty() || (!text.isEmpty() && (text.front() < '0' || text.front() > '9') &&
                               Columns::fromHeader(text))) {
            return;
        }
        const ParsedLine parsed = parseHistoryLine(text, m_columns, m_sound, m_session);
        if (parsed.kind == ParsedLine::Kind::SetAside ||
            parsed.kind == ParsedLine::Kind::Restored) {
            marks.push_back(
                {parsed.attempt.whenMs, sessionIndex(), parsed.kind == ParsedLine::Kind::SetAside});
            return;
        }
        if (parsed.kind != ParsedLine::Kind::Attempt || kept >= m_room) {
            ++skipped;
            return;
        }
        Attempt &attempt = m_out[kept++];
        attempt = parsed.attempt;
        attempt.sound = soundIndex();
        attempt.session = sessionIndex();
    }

    quint32 sessionIndex()
    {
        if (m_lastSession < sessions.size() && sessions[m_lastSession] == m_session) {
            return static_cast<quint32>(m_lastSession);
        }
        const auto known = std::find(sessions.begin(), sessions.end(), m_session);
        m_lastSession = static_cast<std::size_t>(known - sessions.begin());
        if (known == sessions.end()) {
            sessions.push_back(m_session);
        }
        return static_cast<quint32>(m_lastSession);
    }

    quint16 soundIndex()
    {
        if (m_lastSound < sounds.size() && sounds[m_lastSound] == m_sound) {
            return static_cast<quint16>(m_lastSound);
        }
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            if (sounds[i] == m_sound) {
                m_lastSound = i;
                return static_cast<quint16>(i);
            }
        }
        if (sounds.size() >= 0xffff) {
            return 0xffff;
        }
        sounds.push_back(m_sound);
        m_lastSound = sounds.size() - 1;
        return static_cast<quint16>(m_lastSound);
    }

    Attempt *m_out;
    qsizetype m_room;
    Columns m_columns;
    std::string m_sound;
    std::string m_session;
    std::size_t m_lastSound = 0;
    std::size_t m_lastSession = 0;
};

/// Why the file cannot be read, in French; nothing when it can be opened for reading.
std::optional<QString> unreadableReason(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return systemError(errno);
    }
    struct stat status
    {
    };
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    ::close(fd);
    if (folder) {
        return systemError(EISDIR);
    }
    return std::nullopt;
}

/// The columns the file's first line names (after a byte-order mark), and where that line
/// ends; the order this version writes without a header.
std::pair<Columns, qint64> headerOf(QFile &file)
{
    const QByteArray start = file.read(maxLineBytes + 8);
    const qsizetype skip = start.startsWith(byteOrderMark) ? byteOrderMark.size() : 0;
    const qsizetype lf = start.indexOf('\n', skip);
    const QByteArrayView first =
        QByteArrayView(start).sliced(skip, (lf < 0 ? start.size() : lf) - skip);
    if (const std::optional<Columns> named = Columns::fromHeader(first)) {
        return {*named, lf < 0 ? start.size() : lf + 1};
    }
    return {Columns(), skip};
}

} // namespace

History readHistory(const QString &path, qsizetype maxLines)
{
    History history;
    QFile file(path);
    if (!file.exists()) {
        return history;
    }
    history.found = true;
    if (const std::optional<QString> reason = unreadableReason(path)) {
        history.error = reason;
        return history;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        history.error = QStringLiteral("lecture impossible");
        return history;
    }
    const qint64 fileSize = file.size();
    const auto [columns, headerEnd] = headerOf(file);
    const Span span = lastLines(file, fileSize, maxLines);
    file.close();
    // The window may begin right after the header: then nothing was left out.
    history.truncated = span.truncated && span.start > headerEnd;
    const qint64 size = span.end;

    // Stretches of about equal line counts, split at the marks; each has its own slice of the
    // attempts, one place per line (and one for a cut last line).
    const unsigned threads = static_cast<unsigned>(std::clamp<qsizetype>(
        span.lines / linesPerThreadAtLeast, 1,
        std::min<unsigned>(mostThreads, std::max(1u, std::thread::hardware_concurrency()))));
    struct Stretch
    {
        qint64 from;
        qint64 to;
        qsizetype lines;
    };
    std::vector<Stretch> stretches;
    {
        // marks run from the end backwards: mark k begins the last (k + 1) * markEvery lines.
        const qsizetype perThread = span.lines / threads;
        qint64 to = size;
        qsizetype linesAfter = 0;
        for (unsigned t = 1; t < threads; ++t) {
            const auto k = static_cast<std::size_t>((perThread * t) / markEvery);
            if (k == 0 || k > span.marks.size()) {
                continue;
            }
            const qint64 from = span.marks[k - 1];
            const auto lines = static_cast<qsizetype>(k) * markEvery;
            if (from <= span.start || from >= to) {
                continue;
            }
            stretches.push_back({from, to, lines - linesAfter});
            linesAfter = lines;
            to = from;
        }
        // The first line is the header, read already: the first stretch begins after it.
        stretches.push_back(
            {std::max(span.start, std::min(headerEnd, to)), to, span.lines - linesAfter});
        std::reverse(stretches.begin(), stretches.end());
    }

    // One place per complete line; a cut last line is never an attempt. Each stretch writes
    // only its own slice, so the threads share nothing but the file.
    std::vector<Attempt> &attempts = history.attempts;
    attempts.resize(static_cast<std::size_t>(span.lines));
    std::vector<StretchReader> readers;
    readers.reserve(stretches.size());
    qsizetype offset = 0;
    for (const Stretch &s : stretches) {
        readers.emplace_back(attempts.data() + offset, s.lines, columns);
        offset += s.lines;
    }
    {
        std::vector<std::thread> running;
        for (std::size_t i = 1; i < stretches.size(); ++i) {
            running.emplace_back([&, i] {
                readers[i].read(path, stretches[i].from, stretches[i].to,
                                i + 1 == stretches.size());
            });
        }
        readers[0].read(path, stretches[0].from, stretches[0].to, stretches.size() == 1);
        for (std::thread &t : running) {
            t.join();
        }
    }

    // Close the gaps the skipped lines left, and give the sounds and sessions one list of names.
    std::vector<Mark> marks;
    qsizetype kept = 0;
    offset = 0;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        StretchReader &r = readers[i];
        std::vector<quint32> sessionRemap;
        for (const std::string &name : r.sessions) {
            const QByteArray session = QByteArray::fromStdString(name);
            const auto known = std::find(history.sessions.begin(), history.sessions.end(), session);
            sessionRemap.push_back(static_cast<quint32>(known - history.sessions.begin()));
            if (known == history.sessions.end()) {
                history.sessions.push_back(session);
            }
        }
        for (const Mark &mark : r.marks) {
            marks.push_back({mark.whenMs, sessionRemap[mark.session], mark.aside});
        }
        std::vector<quint16> remap;
        for (const std::string &name : r.sounds) {
            const QString sound = QString::fromStdString(name);
            const auto known = std::find(history.sounds.begin(), history.sounds.end(), sound);
            remap.push_back(static_cast<quint16>(known - history.sounds.begin()));
            if (known == history.sounds.end()) {
                history.sounds.push_back(sound);
            }
        }
        for (qsizetype j = 0; j < r.kept; ++j) {
            Attempt &a = attempts[static_cast<std::size_t>(kept + j)];
            a = attempts[static_cast<std::size_t>(offset + j)];
            if (a.sound < remap.size()) {
                a.sound = remap[a.sound];
            }
            a.session = sessionRemap[a.session];
        }
        kept += r.kept;
        offset += stretches[i].lines;
        history.skippedLines += r.skipped;
        history.cutLastLine = history.cutLastLine || r.cutLastLine;
        if (r.error && !history.error) {
            history.error = r.error;
        }
    }
    if (span.overlongTail) {
        ++history.skippedLines;
        history.cutLastLine = true;
    }
    history.sessionDays.assign(history.sessions.size(), std::numeric_limits<qint64>::min());
    for (std::size_t i = 1; i < history.sessions.size(); ++i) {
        Attempt start;
        if (parseIsoWithOffset(history.sessions[i], start.whenMs, start.offsetS)) {
            history.sessionDays[i] = start.localDay();
        }
    }
    // Not shrunk: that would copy a million attempts for the few places of skipped lines.
    attempts.resize(static_cast<std::size_t>(kept));
    // Of the marks of one attempt, the last one in the file counts.
    std::stable_sort(marks.begin(), marks.end(), [](const Mark &a, const Mark &b) {
        return std::pair(a.whenMs, a.session) < std::pair(b.whenMs, b.session);
    });
    std::vector<std::pair<qint64, quint32>> setAside;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const bool last = i + 1 == marks.size() || marks[i + 1].whenMs != marks[i].whenMs ||
                          marks[i + 1].session != marks[i].session;
        if (last && marks[i].aside) {
            setAside.emplace_back(marks[i].whenMs, marks[i].session);
        }
    }
    if (!setAside.empty()) {
        const auto before = attempts.size();
        std::erase_if(attempts, [&](const Attempt &a) {
            return std::binary_search(setAside.begin(), setAside.end(),
                                      std::pair<qint64, quint32>(a.whenMs, a.session));
        });
        history.setAside = static_cast<qsizetype>(before - attempts.size());
    }
    return history;
}

} // namespace ubrin::history
