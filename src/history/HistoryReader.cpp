#include "HistoryReader.h"

#include "AttemptLine.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

namespace ubrin::history {

namespace {

constexpr qint64 blockSize = 1 << 20;
const QByteArrayView header(headerLine, sizeof(headerLine) - 1);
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
    qsizetype lines = 0;
    std::vector<qint64> marks;
};

/// Finds where the last maxLines lines begin, scanning back from the end. A cut last line
/// (without its LF) comes on top of them.
Span lastLines(QFile &file, qint64 size, qsizetype maxLines)
{
    Span span;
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
            // The LF that ends the last complete line counts as the first; the window begins
            // right after the (maxLines + 1)-th.
            if (++seen > maxLines) {
                span.start = begin + static_cast<qint64>(length) + 1;
                span.lines = maxLines;
                return span;
            }
            if (seen > 1 && (seen - 1) % markEvery == 0) {
                span.marks.push_back(begin + static_cast<qint64>(length) + 1);
            }
        }
        end = begin;
    }
    span.lines = seen;
    return span;
}

/// Reads the lines of one stretch of the file into its slice of the attempts. Each reader has
/// cache lines of its own: its counters change at every line, beside the other threads'.
class alignas(64) StretchReader
{
public:
    StretchReader(Attempt *out, qsizetype room) : m_out(out), m_room(room) {}

    /// Reads [from, to) of the file at path; the last stretch may end with a cut line.
    void read(const QString &path, qint64 from, qint64 to, bool last)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(from)) {
            error = file.errorString();
            return;
        }
        QByteArray pending;
        QByteArray block(blockSize, Qt::Uninitialized);
        qint64 left = to - from;
        while (left > 0) {
            const qint64 got = file.read(block.data(), std::min(blockSize, left));
            if (got <= 0) {
                if (got < 0) {
                    error = file.errorString();
                }
                break;
            }
            left -= got;
            const char *data = block.constData();
            qsizetype from = 0;
            for (;;) {
                const void *found =
                    std::memchr(data + from, '\n', static_cast<std::size_t>(got - from));
                if (!found) {
                    break;
                }
                const qsizetype lf = static_cast<const char *>(found) - data;
                if (!pending.isEmpty()) {
                    pending.append(data + from, lf - from);
                    line(pending);
                    pending.clear();
                } else {
                    line(QByteArrayView(data + from, lf - from));
                }
                from = lf + 1;
            }
            pending.append(data + from, got - from);
        }
        if (!pending.isEmpty()) {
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

private:
    void line(QByteArrayView text)
    {
        if (!text.isEmpty() && text.back() == '\r') {
            text.chop(1);
        }
        if (text.isEmpty() || text == header) {
            return;
        }
        std::optional<Attempt> attempt = parseAttemptLine(text, m_sound);
        if (!attempt || kept >= m_room) {
            ++skipped;
            return;
        }
        attempt->sound = soundIndex();
        m_out[kept++] = *attempt;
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
    std::string m_sound;
    std::size_t m_lastSound = 0;
};

} // namespace

History readHistory(const QString &path, qsizetype maxLines)
{
    History history;
    QFile file(path);
    if (!file.exists()) {
        return history;
    }
    history.found = true;
    if (!file.open(QIODevice::ReadOnly)) {
        history.error = file.errorString();
        return history;
    }
    const qint64 size = file.size();
    const Span span = lastLines(file, size, maxLines);
    file.close();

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
        stretches.push_back({span.start, to, span.lines - linesAfter});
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
        readers.emplace_back(attempts.data() + offset, s.lines);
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

    // Close the gaps the skipped lines left, and give the sounds one list of names.
    qsizetype kept = 0;
    offset = 0;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        StretchReader &r = readers[i];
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
    return history;
}

} // namespace ubrin::history
