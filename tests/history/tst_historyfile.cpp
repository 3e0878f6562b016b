// SPDX-License-Identifier: GPL-3.0-or-later
#include "AttemptLine.h"
#include "AttemptLog.h"
#include "ChildProcess.h"
#include "HistoryExport.h"
#include "HistoryReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

using namespace ubrin::history;

namespace {

// The first line of a file in the current format, with its end, ready to be put before formatted
// lines.
const QByteArray header = QByteArray(headerLine) + '\n';

// A file that cannot be opened gives the same result as an empty one. The tests compare with bytes
// that are not empty, so a missing file still fails them.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content; the file is closed on return, so a reader opened next sees the
// bytes. It returns nothing because the Qt Test macros leave the function with a plain return: on
// failure the test is marked failed, but its caller goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A complete entry at a fixed time with a fixed offset, so the expected lines do not depend on the
// clock or zone of the machine. The delay is set whatever the outcome, which lets the tests see
// that it is left out for a false start or a time-out. Session and output device are not set.
AttemptEntry entry(Outcome outcome = Outcome::Reaction, double delayMs = 245.25)
{
    // Designated initializers must follow the order in which the struct declares its members; a
    // reordering there has to be repeated here.
    return AttemptEntry{
        .when = QDateTime(QDate(2026, 12, 22), QTime(7, 1, 2, 345), QTimeZone(3600)),
        .outcome = outcome,
        .delayMs = delayMs,
        .mode = QStringLiteral("Rapide"),
        .maxWaitS = 12,
        .waitS = 6.5,
        .sound = QStringLiteral("PulseAudio"),
    };
}

} // namespace

// Follows an attempt from the entry to its CSV line, into the file and back through the reader,
// then covers damaged, edited and unwritable files. Tests that need a file make their own
// temporary folder, so they neither touch a real history nor depend on one another. Functions that
// can fail return an optional message, and an empty optional means success. Failures that need
// another user or a size limit are provoked through runInChild.
class HistoryFileTest : public QObject
{
    Q_OBJECT
private slots:
    // The outcome goes through the table as an int, cast back on use. Times are written as local
    // time with milliseconds and the offset from UTC, and delays and waits with three decimals:
    // 245.25 becomes 245.250.
    void linesAsWritten_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QByteArray>("line");
        const QDateTime winter(QDate(2026, 12, 22), QTime(7, 1, 2, 345), QTimeZone(3600));
        QTest::newRow("reaction") << int(Outcome::Reaction) << "Rapide"
                                  << "PulseAudio" << winter
                                  << QByteArray("2026-12-22T07:01:02.345+01:00,reaction,245.250,"
                                                "Rapide,12,6.500,PulseAudio\n");
        // The literal is split after \xa9 because a hex escape takes as many hex digits as follow,
        // and the next letter, e, is one.
        QTest::newRow("false start: no delay, UTF-8 mode")
            << int(Outcome::FalseStart) << QStringLiteral("Réelle") << "PulseAudio" << winter
            << QByteArray("2026-12-22T07:01:02.345+01:00,false_start,,R\xc3\xa9"
                          "elle,12,6.500,PulseAudio\n");
        // The offset is −(9 × 3600 + 1800) = −34200 s, written −09:30: the sign covers hours and
        // minutes together. The 5 ms are padded to .005.
        QTest::newRow("time-out west of UTC")
            << int(Outcome::Timeout) << "Rapide"
            << "PulseAudio"
            << QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59, 5), QTimeZone(-(9 * 3600 + 1800)))
            << QByteArray("2026-07-01T23:59:59.005-09:30,timeout,,Rapide,12,6.500,PulseAudio\n");
        // A comma or a quote in a value would break the columns, so the field is enclosed in
        // quotes and the quotes inside it are doubled.
        QTest::newRow("a sound name that needs quoting")
            << int(Outcome::Reaction) << "Rapide"
            << "sortie \"B\", casque" << winter
            << QByteArray("2026-12-22T07:01:02.345+01:00,reaction,245.250,Rapide,12,6.500,"
                          "\"sortie \"\"B\"\", casque\"\n");
    }
    void linesAsWritten()
    {
        QFETCH(int, outcome);
        QFETCH(QString, mode);
        QFETCH(QString, sound);
        QFETCH(QDateTime, when);
        QFETCH(QByteArray, line);
        AttemptEntry e = entry(Outcome(outcome));
        e.mode = mode;
        e.sound = sound;
        e.when = when;
        QCOMPARE(formatAttemptLine(e), line);

        // What is written reads back.
        std::string readSound;
        // The parser takes a line without its end, so the final line feed is cut off first. The
        // sound comes back through the second argument, not in the attempt.
        const auto a = parseAttemptLine(QByteArrayView(line).chopped(1), readSound);
        QVERIFY(a);
        QCOMPARE(int(a->outcome), outcome);
        QCOMPARE(QString::fromStdString(readSound), sound);
        QCOMPARE(a->whenMs, when.toMSecsSinceEpoch());
        // The offset is kept beside the instant: without it the local day of the attempt could not
        // be found again.
        QCOMPARE(a->offsetS, when.offsetFromUtc());
        // The entry held 245.25 in each row, but for a false start or a time-out the field is
        // written empty and reads back as 0.
        QCOMPARE(a->delayMs, outcome == int(Outcome::Reaction) ? 245.25 : 0.0);
    }

    /// The device the beep went through, its reported delay and its correction come after the
    /// session; a file begun with an older header still reads such lines, and they read back.
    void deviceColumnsAsWritten_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QByteArray>("line");
        // The device key contains a comma and has to be quoted, or the two delays after it would
        // move by one column.
        QTest::newRow("with its session")
            << QByteArray("2026-12-22T07:00:00.000+01:00")
            << QByteArray("2026-12-22T07:01:02.345+01:00,reaction,245.250,Rapide,12,6.500,"
                          "PipeWire,2026-12-22T07:00:00.000+01:00,\"bluez_output.A, B\","
                          "40.500,152.125\n");
        // Leaving the session out altogether would put the device key in its place; two commas in
        // a row keep the later fields where they belong.
        QTest::newRow("without a session: an empty one keeps the columns in place")
            << QByteArray()
            << QByteArray("2026-12-22T07:01:02.345+01:00,reaction,245.250,Rapide,12,6.500,"
                          "PipeWire,,\"bluez_output.A, B\",40.500,152.125\n");
    }
    void deviceColumnsAsWritten()
    {
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, line);
        AttemptEntry e = entry();
        e.sound = QStringLiteral("PipeWire");
        e.session = session;
        // Only the key and the two delays appear in the expected line; the description must not be
        // written.
        e.output = ubrin::OutputUse{.key = QStringLiteral("bluez_output.A, B"),
                                    .description = QStringLiteral("Casque"),
                                    .reportedDelayMs = 40.5,
                                    .correctionMs = 152.125};
        QCOMPARE(formatAttemptLine(e), line);
        const QByteArrayView written = QByteArrayView(line).chopped(1);
        for (const QByteArrayView header :
             {QByteArrayView(headerLine),
              QByteArrayView("when,outcome,delay_ms,mode,max_wait_s,wait_s,sound,session"),
              QByteArrayView("when,outcome,delay_ms,mode,max_wait_s,wait_s,sound")}) {
            // The same line is read under each of the three headers. A header with fewer names
            // than the line has fields must not turn the line into a bad one.
            const std::optional<Columns> columns = Columns::fromHeader(header);
            QVERIFY(columns);
            std::string readSound;
            std::string readSession;
            const ParsedLine parsed = parseHistoryLine(written, *columns, readSound, readSession);
            QCOMPARE(int(parsed.kind), int(ParsedLine::Kind::Attempt));
            QCOMPARE(parsed.attempt.delayMs, 245.25);
            QCOMPARE(readSound, std::string("PipeWire"));
            // Holds even for the header that names no session column: the field after the sound is
            // still taken as the session.
            QCOMPARE(QByteArray::fromStdString(readSession), session);
        }
        // A false start before the beep went through no device: the line is as before.
        e.output.reset();
        // The key is the mark looked for, since it would appear in the line if the device were
        // still written.
        QVERIFY(!formatAttemptLine(e).contains("bluez"));
    }

    // Each row spoils one thing in a line that is otherwise good. The edits are made on a copy
    // because replace changes the array it is called on.
    void linesThatAreNoAttempt_data()
    {
        QTest::addColumn<QByteArray>("line");
        const QByteArray good = "2026-12-22T07:01:02.345+01:00,reaction,245.250,Rapide,12,6.500,x";
        QTest::newRow("unknown outcome") << QByteArray(good).replace("reaction", "abandon");
        QTest::newRow("unknown mode") << QByteArray(good).replace("Rapide", "Lente");
        QTest::newRow("delay not a number") << QByteArray(good).replace("245.250", "2,45");
        // A reaction must have a time, so an empty delay is refused here although it is the normal
        // form for the other outcomes.
        QTest::newRow("delay missing") << QByteArray(good).replace("245.250", "");
        QTest::newRow("delay negative") << QByteArray(good).replace("245.250", "-1");
        // Common number parsers accept this text as a valid floating-point value, so parsing alone
        // is not enough to keep it out.
        QTest::newRow("delay infinite") << QByteArray(good).replace("245.250", "inf");
        // The reverse of a missing delay: an outcome without a time must not carry one.
        QTest::newRow("delay on a false start")
            << QByteArray(good).replace("reaction", "false_start");
        QTest::newRow("wait not a number") << QByteArray(good).replace("6.500", "six");
        QTest::newRow("range zero") << QByteArray(good).replace(",12,", ",0,");
        // Without an offset the instant would depend on the zone of the machine that reads the
        // file.
        QTest::newRow("no offset") << QByteArray(good).replace("+01:00", "");
        QTest::newRow("no such day") << QByteArray(good).replace("12-22", "02-30");
        // 2100 is divisible by 4 but also by 100 and not by 400, so its February has 28 days.
        QTest::newRow("29 February of a common year")
            << QByteArray(good).replace("2026-12-22", "2100-02-29");
        // Six fields are too few when no header is given to say otherwise. With a header that
        // lacks the column, such a line is good, as a row of filesPeopleEdit shows.
        QTest::newRow("too few fields") << QByteArray(good).replace(",x", "");
        QTest::newRow("quote not closed") << QByteArray(good).replace(",x", ",\"x");
        // After the closing quote only a separator or the end of the line may follow.
        QTest::newRow("text after a closing quote") << QByteArray(good).replace(",x", ",\"x\"y");
    }
    void linesThatAreNoAttempt()
    {
        QFETCH(QByteArray, line);
        std::string sound;
        QVERIFY(!parseAttemptLine(line, sound));
    }

    // The counterpart of the refused 2100-02-29: 2028 is divisible by 4, and 2000, though
    // divisible by 100, is divisible by 400 as well.
    void leapDaysAreDays()
    {
        for (const char *day : {"2028-02-29", "2000-02-29"}) {
            const QByteArray line =
                QByteArray(day) + "T07:01:02.345+01:00,reaction,245.250,Rapide,12,6.500,x";
            std::string sound;
            const auto a = parseAttemptLine(line, sound);
            QVERIFY2(a, day);
            // The first 29 characters are the timestamp with its offset. QDateTime computes the
            // expected instant, which checks the parser's own day count against an independent
            // one.
            QCOMPARE(a->whenMs,
                     QDateTime::fromString(QString::fromLatin1(line.left(29)), Qt::ISODateWithMs)
                         .toMSecsSinceEpoch());
        }
    }

    // Mixes good lines with an unknown outcome, an empty line, a CR LF ending, a broken number and
    // a last line without its end. Reading goes on after each bad line.
    void readerSkipsAndCounts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        AttemptEntry second = entry(Outcome::Timeout);
        second.sound = QStringLiteral("aucune");
        writeAll(path, header + formatAttemptLine(entry()) +
                           "2026-12-22T07:02:00.000+01:00,abandon,,Rapide,12,1.000,x\n"
                           "\r\n" +
                           formatAttemptLine(second).replace('\n', "\r\n") +
                           "2026-12-22T07:03:00.000+01:00,reaction,2x5,Rapide,12,1.000,x\n" +
                           formatAttemptLine(entry(Outcome::FalseStart)) +
                           "2026-12-22T07:04:00.000+01:00,reac");
        const History h = readHistory(path);
        QVERIFY(h.found);
        QVERIFY(!h.error);
        QCOMPARE(h.attempts.size(), std::size_t(3));
        // The unknown outcome, the 2x5 and the cut last line. The empty line is passed over
        // without being counted.
        QCOMPARE(h.skippedLines, 3);
        QVERIFY(h.cutLastLine);
        QCOMPARE(h.attempts[1].outcome, Outcome::Timeout);
        // An attempt holds an index into the list of sounds, not the text, so it has to be looked
        // up in the history it came from.
        QCOMPARE(h.sounds.at(h.attempts[0].sound), QStringLiteral("PulseAudio"));
        QCOMPARE(h.sounds.at(h.attempts[1].sound), QStringLiteral("aucune"));
        // A sound met again gets the index it already has, even with another one in between.
        QCOMPARE(h.attempts[2].sound, h.attempts[0].sound);
    }

    // The limit counts complete lines: with 4, the attempts of 700 to 1000 ms remain. The cut
    // piece at the end comes on top of the 4 and is still reported and counted as skipped.
    void readerTakesTheLastLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        QByteArray bytes = header;
        for (int i = 1; i <= 10; ++i) {
            bytes += formatAttemptLine(entry(Outcome::Reaction, 100.0 * i));
        }
        writeAll(path, bytes + "cut");
        const History h = readHistory(path, 4);
        QCOMPARE(h.attempts.size(), std::size_t(4));
        QCOMPARE(h.attempts.front().delayMs, 700.0);
        QCOMPARE(h.attempts.back().delayMs, 1000.0);
        QVERIFY(h.cutLastLine);
        QCOMPARE(h.skippedLines, 1);
    }

    // A long history is read in stretches side by side: nothing lost, doubled or reordered at
    // their seams, and the sounds named alike whichever stretch met them first.
    void longHistoryReadInStretches()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        constexpr int count = 230'000;
        QByteArray bytes = header;
        // A line here takes at most 68 bytes, so 80 for each avoids regrowing the buffer while it
        // is filled.
        bytes.reserve(count * 80);
        AttemptEntry e = entry();
        for (int i = 0; i < count; ++i) {
            // The delay serves as a serial number: a line lost, doubled or moved shows as a wrong
            // value at its position.
            e.delayMs = i;
            // The name changes halfway and C turns up at intervals, so different parts of the file
            // meet the sounds in a different order.
            e.sound = i < count / 2 ? QStringLiteral("A") : QStringLiteral("B");
            // True for 7, 50007, 100007, 150007 and 200007: five bad lines, each followed by an
            // attempt played by C.
            if (i % 50'000 == 7) {
                bytes += "not an attempt\n";
                e.sound = QStringLiteral("C");
            }
            bytes += formatAttemptLine(e);
        }
        writeAll(path, bytes + "2026-12-22T07:0");
        // The file has 1 header, 5 bad lines and count attempts, so count + 6 complete lines;
        // asking for count + 4 drops the first two.
        const History h = readHistory(path, count + 4);
        QCOMPARE(h.attempts.size(), std::size_t(count - 1));
        QCOMPARE(h.skippedLines, 5 + 1);
        QVERIFY(h.cutLastLine);
        QCOMPARE(h.sounds.size(), std::size_t(3));
        // Of the header, five bad lines and the attempts, the last count + 4 leave out the header
        // and the first attempt.
        for (std::size_t i = 0; i < h.attempts.size(); ++i) {
            const Attempt &a = h.attempts[i];
            // The attempt with delay 0 was dropped, so the one at index i was written with the
            // number i + 1.
            const int n = static_cast<int>(i) + 1;
            if (a.delayMs != n) {
                QFAIL(qPrintable(QStringLiteral("attempt %1 holds %2").arg(n).arg(a.delayMs)));
            }
            // Repeats the choice made when writing, in the same precedence: C has to be tested
            // first, since its lines also lie in one of the halves.
            const QString expected = n % 50'000 == 7 ? QStringLiteral("C")
                                     : n < count / 2 ? QStringLiteral("A")
                                                     : QStringLiteral("B");
            if (h.sounds.at(a.sound) != expected) {
                QFAIL(qPrintable(
                    QStringLiteral("attempt %1 played by %2").arg(n).arg(h.sounds.at(a.sound))));
            }
        }
    }

    // No file and a file without attempts both give an empty list; the found flag is what tells
    // them apart.
    void missingAndEmptyHistories()
    {
        QTemporaryDir dir;
        const History missing = readHistory(dir.filePath(QStringLiteral("none.csv")));
        QVERIFY(!missing.found);
        QVERIFY(missing.attempts.empty());
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        writeAll(path, header);
        const History onlyHeader = readHistory(path);
        QVERIFY(onlyHeader.found);
        QVERIFY(onlyHeader.attempts.empty());
        // The header is recognized as such and not counted as a line that failed to parse.
        QCOMPARE(onlyHeader.skippedLines, 0);
    }

    // The folders of the path do not exist yet, so the first append has to create them as well as
    // the file and its header.
    void appendsWriteTheHeaderOnceAndMendACutLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new/folder/attempts.csv"));
        const AttemptLog log(path);
        QCOMPARE(log.append(entry()), std::nullopt);
        // The log writes in the columns named by the header of the file, so the expected line is
        // formatted with those columns and not with the defaults.
        QCOMPARE(readAll(path),
                 header + formatAttemptLine(entry(), *Columns::fromHeader(headerLine)));

        // A kill in the middle of a line leaves it without its end.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("2026-12-22T07:0");
        // Closing flushes the buffered bytes; without it the next append might not find the cut
        // line on the disk.
        file.close();
        // The new line must not be glued to the cut piece, or both would be lost as one bad line.
        QCOMPARE(log.append(entry(Outcome::FalseStart)), std::nullopt);
        const History h = readHistory(path);
        QCOMPARE(h.attempts.size(), std::size_t(2));
        // The piece stays in the file as a line of its own that does not parse. As the file now
        // ends with a full line, the flag for a cut end is off again.
        QCOMPARE(h.skippedLines, 1);
        QVERIFY(!h.cutLastLine);
        QCOMPARE(h.attempts[1].outcome, Outcome::FalseStart);
    }

    void filesPeopleEdit_data()
    {
        // A file as a user left it (each holding one attempt of 300 ms), and the line the next
        // append must add: in the file's own columns, order and form.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("appended");
        QTest::newRow("columns reordered")
            << QByteArray("outcome,when,sound,delay_ms,mode,max_wait_s,wait_s,session\n"
                          "reaction,2026-12-22T07:00:00.000+01:00,PulseAudio,300.000,Rapide,12,"
                          "1.000,S\n")
            << QByteArray("reaction,2026-12-22T07:01:02.345+01:00,PulseAudio,245.250,Rapide,12,"
                          "6.500,S\n");
        // A column whose name is unknown is stepped over on reading, quoted comma included, and
        // gets an empty field on writing.
        QTest::newRow("a column of the user's, left empty")
            << QByteArray("when,outcome,delay_ms,note,mode,max_wait_s,wait_s,sound,session\n"
                          "2026-12-22T07:00:00.000+01:00,reaction,300.000,\"café, bruit\",Rapide,"
                          "12,1.000,PulseAudio,S\n")
            << QByteArray("2026-12-22T07:01:02.345+01:00,reaction,245.250,,Rapide,12,6.500,"
                          "PulseAudio,S\n");
        // Neither sound nor session has a column here, so the appended line drops both values and
        // does not add fields at the end.
        QTest::newRow("a column removed that is not needed")
            << QByteArray("when,outcome,delay_ms,mode,max_wait_s,wait_s\n"
                          "2026-12-22T07:00:00.000+01:00,reaction,300.000,Rapide,12,1.000\n")
            << QByteArray("2026-12-22T07:01:02.345+01:00,reaction,245.250,Rapide,12,6.500\n");
        // As a French spreadsheet saves it: byte-order mark, semicolons, decimal commas, every
        // text quoted, CR LF.
        QTest::newRow("saved by a French spreadsheet")
            << QByteArray("\xef\xbb\xbf\"when\";\"outcome\";\"delay_ms\";\"mode\";"
                          "\"max_wait_s\";\"wait_s\";\"sound\";\"session\"\r\n"
                          "\"2026-12-22T07:00:00.000+01:00\";\"reaction\";300,5;\"Rapide\";12;"
                          "1;\"PulseAudio; casque\";\"S\"\r\n")
            << QByteArray("2026-12-22T07:01:02.345+01:00;reaction;245,250;Rapide;12;6,500;"
                          "PulseAudio;S\r\n");
        // The appended line has eight fields under a header of seven names: the session is added
        // after the sound, and the header is left as it is.
        QTest::newRow("a header written before the session column")
            << QByteArray("when,outcome,delay_ms,mode,max_wait_s,wait_s,sound\n"
                          "2026-12-22T07:00:00.000+01:00,reaction,300.000,Rapide,12,1.000,x\n")
            << QByteArray("2026-12-22T07:01:02.345+01:00,reaction,245.250,Rapide,12,6.500,"
                          "PulseAudio,S\n");
    }
    void filesPeopleEdit()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, appended);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        writeAll(path, file);
        const History before = readHistory(path);
        // If the edited file were not read in full at the start, the checks after the append would
        // prove nothing about the append.
        QCOMPARE(before.attempts.size(), std::size_t(1));
        QCOMPARE(before.skippedLines, 0);
        AttemptEntry next = entry();
        next.session = "S";
        QCOMPARE(AttemptLog(path).append(next), std::nullopt);
        // Appended, never rewritten.
        QCOMPARE(readAll(path), file + appended);
        const History after = readHistory(path);
        QCOMPARE(after.skippedLines, 0);
        QCOMPARE(after.attempts.size(), std::size_t(2));
        // Compared with the first reading and not with a constant, because the spreadsheet row
        // holds 300,5 where the others hold 300.
        QCOMPARE(after.attempts[0].delayMs, before.attempts[0].delayMs);
        // In the semicolon file this was written as 245,250, so the reader must apply the decimal
        // comma of the file to the new line too.
        QCOMPARE(after.attempts[1].delayMs, 245.25);
        QCOMPARE(after.attempts[1].waitS, 6.5);
        // Set aside in the same form, and read as such.
        QCOMPARE(AttemptLog(path).setAside(next), std::nullopt);
        const History setAside = readHistory(path);
        // The entry just appended leaves the attempts and is counted as set aside; the older
        // attempt stays.
        QCOMPARE(setAside.attempts.size(), std::size_t(1));
        QCOMPARE(setAside.setAside, 1);
        QCOMPARE(setAside.skippedLines, 0);
    }

    void appendToAFolderThatCannotBeWritten()
    {
        // Root writes into any folder: the append is then made by nobody, in root's folder.
        QTemporaryDir dir;
        // Reading and entering stay allowed for the owner and for others, so that what fails is
        // the creation of the file and not the access to the folder.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        const AttemptLog log(dir.filePath(QStringLiteral("attempts.csv")));
        // The comparison is made inside the child and comes back as a number, 0 for the expected
        // message, which the parent can then check with the usual macros.
        const int code = ubrin::testing::runInChild(
            [&log] { return log.append(entry()) == QStringLiteral("accès refusé") ? 0 : 1; }, true);
        // Write permission is given back before the checks, because a failed check returns at once
        // and the temporary folder still has to be removed with its content.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(code, 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("attempts.csv"))));
    }

    // The first append is made without a limit, so that the second one has a header and a full
    // line before it and only its own bytes can be cut.
    void aWriteCutShortIsReported()
    {
        // The file may grow by 20 bytes only: the line's write is cut, and that is a failure.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        const AttemptLog log(path);
        QCOMPARE(log.append(entry()), std::nullopt);
        // A line is far longer than 20 bytes, so part of it fits and the rest does not.
        const long limit = long(QFileInfo(path).size()) + 20;
        // A limit on file size holds for a whole process, so it is set for the child and leaves
        // the other tests alone.
        const int code = ubrin::testing::runInChild(
            [&log] { return log.append(entry()) == QStringLiteral("disque plein") ? 0 : 1; }, false,
            limit);
        QCOMPARE(code, 0);
        // The 20 bytes that did fit remain in the file. This is the cut line that the next append
        // and the reader have to cope with.
        QCOMPARE(QFileInfo(path).size(), limit);
    }

    // On Linux, /dev/full opens like a file and refuses each write with "no space left on device",
    // which gives a full disk without filling one.
    void appendToAFullDisk()
    {
        if (!QFile::exists(QStringLiteral("/dev/full"))) {
            QSKIP("no /dev/full here");
        }
        const auto failure = AttemptLog(QStringLiteral("/dev/full")).append(entry());
        QCOMPARE(failure, QStringLiteral("disque plein"));
    }

    // Instants are compared in UTC, days in the offset written on each line. 00:30 at +09:00 on
    // the 22nd is 15:30 UTC on the 21st; 23:30 at −05:00 on the 21st is 04:30 UTC on the 22nd, 13
    // hours later. The third line also shows that Z is read as an offset of 0.
    void historyOfAnotherTimeZone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        writeAll(path, header + "2026-12-22T00:30:00.000+09:00,reaction,200.000,Rapide,12,1.000,x\n"
                                "2026-12-21T23:30:00.000-05:00,reaction,300.000,Rapide,12,1.000,x\n"
                                "2026-12-22T04:30:00.000Z,reaction,400.000,Rapide,12,1.000,x\n");
        const History h = readHistory(path);
        QCOMPARE(h.attempts.size(), std::size_t(3));
        const QDateTime utc(QDate(2026, 12, 21), QTime(15, 30), Qt::UTC);
        QCOMPARE(h.attempts[0].whenMs, utc.toMSecsSinceEpoch());
        QCOMPARE(h.attempts[1].whenMs, utc.addSecs(13 * 3600).toMSecsSinceEpoch());
        QCOMPARE(h.attempts[2].whenMs, utc.addSecs(13 * 3600).toMSecsSinceEpoch());
        // Each on the day it was lived on where it was made.
        const qint64 dec21 = QDate(1970, 1, 1).daysTo(QDate(2026, 12, 21));
        QCOMPARE(h.attempts[0].localDay(), dec21 + 1);
        // The same instant as the third attempt, yet one day earlier, because only the local date
        // counts.
        QCOMPARE(h.attempts[1].localDay(), dec21);
        QCOMPARE(h.attempts[2].localDay(), dec21 + 1);
    }

    // The target exists from the start, so success means replacing its content: after the export
    // nothing of the old bytes may remain.
    void exportCopiesOrLeavesTheTarget()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("attempts.csv"));
        const QString target = dir.filePath(QStringLiteral("copy.csv"));
        const QByteArray bytes = header + formatAttemptLine(entry());
        writeAll(source, bytes);
        writeAll(target, "old");
        QCOMPARE(exportHistory(source, target), std::nullopt);
        QCOMPARE(readAll(target), bytes);

        const auto missing = exportHistory(dir.filePath(QStringLiteral("none.csv")), target);
        QVERIFY(missing);
        // A source that cannot be read must be noticed before the target is touched, so the
        // earlier copy survives the failed export.
        QCOMPARE(readAll(target), bytes);
        // Unlike the log, the export does not create missing folders; it reports the failure.
        QVERIFY(exportHistory(source, dir.filePath(QStringLiteral("no/such/folder/x.csv"))));
    }
};

// No window system is needed, since the tests use files, child processes and date computations
// only.
QTEST_GUILESS_MAIN(HistoryFileTest)
#include "tst_historyfile.moc"
