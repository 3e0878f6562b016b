// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryReader.h"

#include "AttemptLine.h"
#include "SystemError.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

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

/// Where name is in names, added at the end when it is new; nothing when it is new and names
/// already holds limit of them.
template <typename Name>
std::optional<std::size_t> intern(std::vector<Name> &names, const Name &name,
                                  std::size_t limit = std::numeric_limits<std::size_t>::max())
{
    const auto known = std::find(names.begin(), names.end(), name);
    if (known != names.end()) {
        return static_cast<std::size_t>(known - names.begin());
    }
    if (names.size() >= limit) {
        return std::nullopt;
    }
    names.push_back(name);
    return names.size() - 1;
}

/// The names one stretch meets line after line, each once: the last one found is tried first,
/// as neighbouring lines mostly name the same.
struct LineNames
{
    std::vector<std::string> names;
    std::size_t last = 0;

    std::optional<std::size_t> indexOf(const std::string &name,
                                       std::size_t limit = std::numeric_limits<std::size_t>::max())
    {
        if (last < names.size() && names[last] == name) {
            return last;
        }
        const std::optional<std::size_t> found = intern(names, name, limit);
        if (found) {
            last = *found;
        }
        return found;
    }
};

/// The devices and corrections one stretch meets, each pair once. Unlike the sounds and
/// sessions, a damaged or made-up file may name a great many: they are found by hashing, not one
/// after the other.
struct OutputNames
{
    std::vector<std::pair<std::string, float>> settings;
    std::unordered_map<std::string, quint32> index;
    std::string key;
    quint32 last = 0;

    quint32 indexOf(const std::string &name, float correctionMs)
    {
        if (last < settings.size() && settings[last].first == name &&
            sameNumber(settings[last].second, correctionMs)) {
            return last;
        }
        // A history has a handful of devices: looked through before anything is hashed.
        if (settings.size() <= 8) {
            for (std::size_t i = 0; i < settings.size(); ++i) {
                if (settings[i].first == name && sameNumber(settings[i].second, correctionMs)) {
                    last = static_cast<quint32>(i);
                    return last;
                }
            }
        }
        // The name, then the correction's bits: one key per pair.
        key = name;
        key.push_back('\0');
        key.append(reinterpret_cast<const char *>(&correctionMs), sizeof correctionMs);
        const auto [at, added] = index.try_emplace(key, static_cast<quint32>(settings.size()));
        if (added) {
            settings.emplace_back(name, correctionMs);
        }
        last = at->second;
        return last;
    }

    static bool sameNumber(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
};

/// The devices beside the attempts, one place per line as the attempts have, made for all
/// stretches at once by the first one that meets a device: a history of older lines needs none.
class SharedDevices
{
public:
    SharedDevices(std::vector<AttemptOutput> &devices, std::size_t size)
        : m_devices(devices), m_size(size)
    {
    }

    /// The first of the places; made when first asked for, by whichever thread asks first.
    AttemptOutput *places()
    {
        if (AttemptOutput *made = m_places.load(std::memory_order_acquire)) {
            return made;
        }
        const std::lock_guard<std::mutex> lock(m_making);
        if (!m_places.load(std::memory_order_relaxed)) {
            m_devices.assign(m_size, AttemptOutput());
            m_places.store(m_devices.data(), std::memory_order_release);
        }
        return m_places.load(std::memory_order_relaxed);
    }

private:
    std::vector<AttemptOutput> &m_devices;
    const std::size_t m_size;
    std::mutex m_making;
    std::atomic<AttemptOutput *> m_places{nullptr};
};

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
    /// The stretch's attempts go to out, its devices to devices from offset on.
    StretchReader(Attempt *out, SharedDevices &devices, qsizetype offset, qsizetype room,
                  const Columns &columns)
        : m_out(out), m_devices(devices), m_offset(offset), m_room(room), m_columns(columns),
          m_readsOutputs(columns.at[Columns::Output] >= 0)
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
            qsizetype lineStart = 0;
            if (first) {
                first = false;
                // Spreadsheets begin their UTF-8 files with a byte-order mark.
                if (QByteArrayView(data, got).startsWith(byteOrderMark)) {
                    lineStart = byteOrderMark.size();
                }
            }
            for (;;) {
                const void *found =
                    std::memchr(data + lineStart, '\n', static_cast<std::size_t>(got - lineStart));
                if (!found) {
                    break;
                }
                const qsizetype lf = static_cast<const char *>(found) - data;
                if (overlong || pending.size() + (lf - lineStart) > maxLineBytes) {
                    ++skipped;
                    overlong = false;
                    pending.clear();
                } else if (!pending.isEmpty()) {
                    pending.append(data + lineStart, lf - lineStart);
                    line(pending);
                    pending.clear();
                } else {
                    line(QByteArrayView(data + lineStart, lf - lineStart));
                }
                lineStart = lf + 1;
            }
            if (!overlong && pending.size() + (got - lineStart) > maxLineBytes) {
                overlong = true;
                pending.clear();
            } else if (!overlong) {
                pending.append(data + lineStart, got - lineStart);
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
    LineNames sounds;
    OutputNames outputs;
    /// The sessions named in this stretch; the first is none.
    LineNames sessions{{std::string()}};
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
        const ParsedLine parsed = parseHistoryLine(text, m_columns, m_sound, m_session,
                                                   m_readsOutputs ? &m_lineOutput : nullptr);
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
        if (m_readsOutputs && m_lineOutput.recorded && !m_places) {
            m_places = m_devices.places() + m_offset;
        }
        if (m_places) {
            m_places[kept] = {m_lineOutput.reportedDelayMs,
                              m_lineOutput.recorded
                                  ? outputs.indexOf(m_lineOutput.name, m_lineOutput.correctionMs)
                                  : unrecordedOutput};
        }
        Attempt &attempt = m_out[kept++];
        attempt = parsed.attempt;
        attempt.sound = soundIndex();
        attempt.session = sessionIndex();
    }

    quint32 sessionIndex() { return static_cast<quint32>(*sessions.indexOf(m_session)); }

    /// 0xffff, past the end of the names, once a stretch has met that many outputs.
    quint16 soundIndex()
    {
        return static_cast<quint16>(sounds.indexOf(m_sound, 0xffff).value_or(0xffff));
    }

    Attempt *m_out;
    SharedDevices &m_devices;
    qsizetype m_offset;
    /// This stretch's first place among the shared ones, once it met a device.
    AttemptOutput *m_places = nullptr;
    qsizetype m_room;
    Columns m_columns;
    /// Whether the header has the device columns at all.
    bool m_readsOutputs;
    std::string m_sound;
    std::string m_session;
    LineOutput m_lineOutput;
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

/// What the file is, as far as sharing out its reading goes: its columns, where its header
/// ends, and the lines to read.
struct Layout
{
    Columns columns;
    qint64 headerEnd = 0;
    Span span;
};

/// Opens the file, reads its header and finds where its last maxLines lines begin; nothing, with
/// history's error set when there is one, when there is nothing to read.
std::optional<Layout> layoutOf(const QString &path, qsizetype maxLines, History &history)
{
    QFile file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    history.found = true;
    if (const std::optional<QString> reason = unreadableReason(path)) {
        history.error = reason;
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        history.error = QStringLiteral("lecture impossible");
        return std::nullopt;
    }
    const qint64 fileSize = file.size();
    const auto [columns, headerEnd] = headerOf(file);
    return Layout{columns, headerEnd, lastLines(file, fileSize, maxLines)};
}

/// A stretch of the file one thread reads, and how many lines it holds.
struct Stretch
{
    qint64 from;
    qint64 to;
    qsizetype lines;
};

/// Stretches of about equal line counts, split at the span's marks, in the file's order; one
/// when the file is short.
std::vector<Stretch> shareOut(const Layout &layout)
{
    const Span &span = layout.span;
    const unsigned threads = static_cast<unsigned>(std::clamp<qsizetype>(
        span.lines / linesPerThreadAtLeast, 1,
        std::min<unsigned>(mostThreads, std::max(1u, std::thread::hardware_concurrency()))));
    std::vector<Stretch> stretches;
    // marks run from the end backwards: mark k begins the last (k + 1) * markEvery lines.
    const qsizetype perThread = span.lines / threads;
    qint64 to = span.end;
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
        {std::max(span.start, std::min(layout.headerEnd, to)), to, span.lines - linesAfter});
    std::reverse(stretches.begin(), stretches.end());
    return stretches;
}

/// Reads every stretch at once, each into its own slice of attempts (one place per complete
/// line), so the threads share nothing but the file.
std::vector<StretchReader> readStretches(const QString &path, const std::vector<Stretch> &stretches,
                                         const Columns &columns, std::vector<Attempt> &attempts,
                                         SharedDevices &devices)
{
    std::vector<StretchReader> readers;
    readers.reserve(stretches.size());
    qsizetype offset = 0;
    for (const Stretch &s : stretches) {
        readers.emplace_back(attempts.data() + offset, devices, offset, s.lines, columns);
        offset += s.lines;
    }
    std::vector<std::thread> running;
    for (std::size_t i = 1; i < stretches.size(); ++i) {
        running.emplace_back([&, i] {
            readers[i].read(path, stretches[i].from, stretches[i].to, i + 1 == stretches.size());
        });
    }
    readers[0].read(path, stretches[0].from, stretches[0].to, stretches.size() == 1);
    for (std::thread &t : running) {
        t.join();
    }
    return readers;
}

/// Where each of a stretch's names is in the history's one list of them.
template <typename Index, typename Name>
std::vector<Index> renumber(const LineNames &stretchNames, std::vector<Name> &names)
{
    std::vector<Index> remap;
    for (const std::string &name : stretchNames.names) {
        remap.push_back(static_cast<Index>(*intern(names, Name::fromStdString(name))));
    }
    return remap;
}

/// Where each of a stretch's devices and corrections is in the history's one list of them,
/// found through index, which follows that list.
std::vector<quint32> renumberOutputs(const OutputNames &stretchNames,
                                     QHash<std::pair<QString, quint32>, quint32> &index,
                                     History &history)
{
    std::vector<quint32> remap;
    remap.reserve(stretchNames.settings.size());
    std::vector<OutputSetting> &settings = history.outputs.settings;
    for (const auto &[name, correctionMs] : stretchNames.settings) {
        const OutputSetting setting{QString::fromStdString(name), correctionMs};
        quint32 bits = 0;
        std::memcpy(&bits, &correctionMs, sizeof bits);
        const std::pair<QString, quint32> key(setting.name, bits);
        const auto known = index.constFind(key);
        if (known != index.cend()) {
            remap.push_back(*known);
            continue;
        }
        const auto at = static_cast<quint32>(settings.size());
        index.insert(key, at);
        settings.push_back(setting);
        remap.push_back(at);
    }
    return remap;
}

/// Moves the stretches' attempts together (closing the gaps the skipped lines left), gives their
/// sounds and sessions one list of names, and adds up what they skipped; the marks of all, in the
/// file's order.
std::vector<Mark> merge(const std::vector<StretchReader> &readers,
                        const std::vector<Stretch> &stretches, History &history)
{
    std::vector<Attempt> &attempts = history.attempts;
    std::vector<AttemptOutput> &outputs = history.outputs.of;
    QHash<std::pair<QString, quint32>, quint32> outputIndex;
    std::vector<Mark> marks;
    qsizetype kept = 0;
    qsizetype offset = 0;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const StretchReader &r = readers[i];
        const auto sessionRemap = renumber<quint32>(r.sessions, history.sessions);
        for (const Mark &mark : r.marks) {
            marks.push_back({mark.whenMs, sessionRemap[mark.session], mark.aside});
        }
        const auto remap = renumber<quint16>(r.sounds, history.sounds);
        const std::vector<quint32> outputRemap = renumberOutputs(r.outputs, outputIndex, history);
        for (qsizetype j = 0; j < r.kept; ++j) {
            const auto to = static_cast<std::size_t>(kept + j);
            const auto from = static_cast<std::size_t>(offset + j);
            Attempt &a = attempts[to];
            a = attempts[from];
            if (a.sound < remap.size()) {
                a.sound = remap[a.sound];
            }
            a.session = sessionRemap[a.session];
            if (outputs.empty()) {
                continue;
            }
            AttemptOutput &o = outputs[to];
            o = outputs[from];
            if (o.setting != unrecordedOutput) {
                o.setting = outputRemap[o.setting];
            }
        }
        kept += r.kept;
        offset += stretches[i].lines;
        history.skippedLines += r.skipped;
        history.cutLastLine = history.cutLastLine || r.cutLastLine;
        if (r.error && !history.error) {
            history.error = r.error;
        }
    }
    // Not shrunk: that would copy a million attempts for the few places of skipped lines.
    attempts.resize(static_cast<std::size_t>(kept));
    if (!outputs.empty()) {
        outputs.resize(static_cast<std::size_t>(kept));
    }
    return marks;
}

/// The day each session started, as lived where it ran.
void dateSessions(History &history)
{
    history.sessionDays.assign(history.sessions.size(), std::numeric_limits<qint64>::min());
    for (std::size_t i = 1; i < history.sessions.size(); ++i) {
        Attempt start;
        if (parseIsoWithOffset(history.sessions[i], start.whenMs, start.offsetS)) {
            history.sessionDays[i] = start.localDay();
        }
    }
}

/// Leaves out the attempts whose last mark in the file sets them aside.
void leaveOutSetAside(std::vector<Mark> marks, History &history)
{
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
    if (setAside.empty()) {
        return;
    }
    std::vector<Attempt> &attempts = history.attempts;
    std::vector<AttemptOutput> &outputs = history.outputs.of;
    // Each attempt's device goes with it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        if (std::binary_search(
                setAside.begin(), setAside.end(),
                std::pair<qint64, quint32>(attempts[i].whenMs, attempts[i].session))) {
            continue;
        }
        attempts[kept] = attempts[i];
        if (!outputs.empty()) {
            outputs[kept] = outputs[i];
        }
        ++kept;
    }
    history.setAside = static_cast<qsizetype>(attempts.size() - kept);
    attempts.resize(kept);
    if (!outputs.empty()) {
        outputs.resize(kept);
    }
}

} // namespace

History readHistory(const QString &path, qsizetype maxLines)
{
    History history;
    const std::optional<Layout> layout = layoutOf(path, maxLines, history);
    if (!layout) {
        return history;
    }
    // The window may begin right after the header: then nothing was left out.
    history.truncated = layout->span.truncated && layout->span.start > layout->headerEnd;
    const std::vector<Stretch> stretches = shareOut(*layout);
    // One place per line; a cut last line is never an attempt.
    history.attempts.resize(static_cast<std::size_t>(layout->span.lines));
    SharedDevices devices(history.outputs.of, history.attempts.size());
    const std::vector<StretchReader> readers =
        readStretches(path, stretches, layout->columns, history.attempts, devices);
    std::vector<Mark> marks = merge(readers, stretches, history);
    if (layout->span.overlongTail) {
        ++history.skippedLines;
        history.cutLastLine = true;
    }
    dateSessions(history);
    leaveOutSetAside(std::move(marks), history);
    return history;
}

} // namespace ubrin::history
