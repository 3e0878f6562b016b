#include "HistoryReader.h"

#include "AttemptLine.h"

#include <QFile>

#include <cstring>
#include <string>

namespace ubrin::history {

namespace {

constexpr qint64 blockSize = 1 << 20;

/// Where the last maxLines complete lines of the file begin, and how many there are.
struct Window
{
    qint64 start = 0;
    qsizetype lines = 0;
};

Window lastLines(QFile &file, qint64 size, qsizetype maxLines)
{
    Window window;
    QByteArray block;
    qint64 end = size;
    // The line end that closes the last complete line is counted too: the window starts
    // right after the (maxLines + 1)-th LF from the end.
    qsizetype seen = 0;
    while (end > 0) {
        const qint64 begin = std::max<qint64>(0, end - blockSize);
        if (!file.seek(begin)) {
            return window;
        }
        block = file.read(end - begin);
        const char *data = block.constData();
        std::size_t length = static_cast<std::size_t>(block.size());
        while (length > 0) {
            const void *found = ::memrchr(data, '\n', length);
            if (!found) {
                break;
            }
            length = static_cast<std::size_t>(static_cast<const char *>(found) - data);
            if (++seen > maxLines) {
                window.start = begin + static_cast<qint64>(length) + 1;
                window.lines = maxLines;
                return window;
            }
        }
        end = begin;
    }
    window.lines = seen;
    return window;
}

class LineReader
{
public:
    explicit LineReader(History &history) : m_history(history) {}

    void line(QByteArrayView text)
    {
        if (!text.isEmpty() && text.back() == '\r') {
            text.chop(1);
        }
        if (text.isEmpty() || text == QByteArrayView(headerLine)) {
            return;
        }
        std::optional<Attempt> attempt = parseAttemptLine(text, m_sound);
        if (!attempt) {
            ++m_history.skippedLines;
            return;
        }
        attempt->sound = soundIndex();
        m_history.attempts.push_back(*attempt);
    }

private:
    quint16 soundIndex()
    {
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i] == m_sound) {
                return static_cast<quint16>(i);
            }
        }
        if (m_names.size() >= 0xffff) {
            return 0xffff;
        }
        m_names.push_back(m_sound);
        m_history.sounds.push_back(QString::fromStdString(m_sound));
        return static_cast<quint16>(m_names.size() - 1);
    }

    History &m_history;
    std::string m_sound;
    std::vector<std::string> m_names;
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
    const Window window = lastLines(file, size, maxLines);
    history.attempts.reserve(static_cast<std::size_t>(window.lines));
    if (!file.seek(window.start)) {
        history.error = file.errorString();
        return history;
    }

    LineReader reader(history);
    QByteArray pending;
    QByteArray block(blockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), blockSize);
        if (got < 0) {
            history.error = file.errorString();
            break;
        }
        if (got == 0) {
            break;
        }
        QByteArrayView data(block.constData(), got);
        qsizetype from = 0;
        for (;;) {
            const void *found =
                std::memchr(data.data() + from, '\n', static_cast<std::size_t>(data.size() - from));
            if (!found) {
                break;
            }
            const qsizetype lf = static_cast<const char *>(found) - data.data();
            if (!pending.isEmpty()) {
                pending.append(data.sliced(from, lf - from));
                reader.line(pending);
                pending.clear();
            } else {
                reader.line(data.sliced(from, lf - from));
            }
            from = lf + 1;
        }
        pending.append(data.sliced(from));
    }
    if (!pending.isEmpty()) {
        // No line end: the program was stopped while writing it.
        history.cutLastLine = true;
        ++history.skippedLines;
    }
    return history;
}

} // namespace ubrin::history
