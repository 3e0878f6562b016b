// SPDX-License-Identifier: GPL-3.0-or-later
// The figures by output device: the reader keeps each attempt's device beside it (through older
// lines without the columns, files people edit, long files read in stretches and attempts set
// aside), the figures of each device, and how they are written out.
#include "AttemptLine.h"
#include "AttemptLog.h"
#include "HistoryReader.h"
#include "HistoryRecorder.h"
#include "OutputFigures.h"
#include "StatsReport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>

using namespace ubrin;
using namespace ubrin::history;

namespace {

// The device keys as they stand in the file's device column. The tests expect these strings back
// as the name of a setting or a group; the description given in mixedLines ("Sortie") is not what
// they compare.
const QString headset = QStringLiteral("bluez_output.00_1B_66_AA_BB_CC.1");
const QString speakers = QStringLiteral("alsa_output.pci-0000_00_1f.3.analog-stereo");

/// What one attempt of the mixed file went through: a device (none for a press before the beep,
/// unrecorded for a line of an older version), what was reported and the correction.
struct Through
{
    QString device;
    // Tells apart two cases that both leave the device empty: true with no device is a press
    // before the beep, false is a line of the older form.
    bool recorded = true;
    // Without a device this value and the correction count for nothing: the reader is then
    // expected to give NaN for both, not these zeros.
    double reportedMs = 0.0;
    double correctionMs = 0.0;
};

/// One attempt of the file and what it went through.
struct Line
{
    // The entry is what gets written, and through is what the reader must give back. Both an older
    // line and a press before the beep leave entry.output unset, so the entry alone could not say
    // which of the two is meant.
    AttemptEntry entry;
    Through through;
};

// Builds an attempt at 9:00 plus the given minutes, at a fixed offset of one hour, so that its
// text ends in +01:00 whatever the time zone of the machine. Day 22 gets the session of that day;
// another day gets the session of the 21st.
AttemptEntry entryAt(int minute, Outcome outcome, double delayMs, int day = 22)
{
    return AttemptEntry{
        .when = QDateTime(QDate(2026, 12, day), QTime(9, 0).addSecs(60 * minute), QTimeZone(3600)),
        .outcome = outcome,
        .delayMs = delayMs,
        .mode = QStringLiteral("Rapide"),
        .maxWaitS = 12,
        .waitS = 4.25,
        .sound = QStringLiteral("PipeWire"),
        .session = day == 22 ? "2026-12-22T09:00:00.000+01:00" : "2026-12-21T09:00:00.000+01:00",
    };
}

/// Older lines first (no device columns, the day before), then the speakers, a press before the
/// beep, and the headset, whose correction was calibrated between its third and fourth attempts.
std::vector<Line> mixedLines()
{
    // The tests pick attempts by index: 0 to 3 are the older lines, 4 to 7 the speakers, 8 the
    // press before the beep and 9 to 14 the headset. Inserting a line here shifts those indices,
    // the minutes and the expected counts.
    std::vector<Line> lines;
    // Runs on through both days, so the times strictly increase: the older lines are at 9:00 to
    // 9:03 on the 21st, the others at 9:04 to 9:14 on the 22nd. The attempt at index 13 is
    // therefore the one of 9:13.
    int minute = 0;
    for (const double ms : {300.0, 320.0, 340.0}) {
        lines.push_back({entryAt(minute++, Outcome::Reaction, ms, 21), {{}, false}});
    }
    lines.push_back({entryAt(minute++, Outcome::FalseStart, 0.0, 21), {{}, false}});
    // The 50 ms reaction is there to be counted as an anticipation: left out, the median of 250,
    // 260 and 270 is 260; kept in, it would be 255.
    for (const double ms : {250.0, 270.0, 260.0, 50.0}) {
        lines.push_back({entryAt(minute++, Outcome::Reaction, ms), {speakers, true, 21.333, 0.0}});
    }
    lines.push_back({entryAt(minute++, Outcome::FalseStart, 0.0), {{}, true}});
    const double reported[] = {40.5, 41.5, 40.0, 42.0, 40.5, 41.0};
    // Delays of 400, 410, 420, 430 and 440 ms, then a timeout, which has a reported delay but no
    // reaction time. The correction is 0 for the first three and -1.875 for the last three, a
    // value that a float holds exactly.
    for (int i = 0; i < 6; ++i) {
        lines.push_back({entryAt(minute++, i == 5 ? Outcome::Timeout : Outcome::Reaction,
                                 i == 5 ? 0.0 : 400.0 + 10 * i),
                         {headset, true, reported[i], i < 3 ? 0.0 : -1.875}});
    }
    for (Line &line : lines) {
        // The output stays unset for older lines and for the press before the beep, so that no
        // device columns are written for them.
        if (line.through.recorded && !line.through.device.isEmpty()) {
            line.entry.output = OutputUse{.key = line.through.device,
                                          .description = QStringLiteral("Sortie"),
                                          .reportedDelayMs = line.through.reportedMs,
                                          .correctionMs = line.through.correctionMs};
        }
    }
    return lines;
}

/// The header an older version wrote: no device columns.
constexpr char olderHeader[] = "when,outcome,delay_ms,mode,max_wait_s,wait_s,sound,session";

/// The file as the program appends it, in form (a header's): the older lines cut to the older
/// columns.
QByteArray fileOf(const std::vector<Line> &lines, const Columns &form, int repeat = 1)
{
    const Columns older = *Columns::fromHeader(olderHeader);
    // The header is rebuilt from headerLine with the separator and line ending of the form, so a
    // header given with semicolons and a carriage return comes out the same way in the file.
    QByteArray text = QByteArray(headerLine).replace(',', form.separator);
    text += form.crlf ? "\r\n" : "\n";
    for (int r = 0; r < repeat; ++r) {
        for (const Line &line : lines) {
            // A single file thus mixes lines of two lengths under the full header, and the reader
            // has to take the short ones as lines whose device is unrecorded, not as damaged ones.
            if (line.through.recorded) {
                text += formatAttemptLine(line.entry, form);
                continue;
            }
            // Laid out by the older header, then in the file's separator and decimal mark.
            Columns olderForm = older;
            olderForm.separator = form.separator;
            olderForm.decimalComma = form.decimalComma;
            olderForm.crlf = form.crlf;
            text += formatAttemptLine(line.entry, olderForm);
        }
    }
    return text;
}

// Replaces the file's whole content. The QFile is closed on return, so the bytes are on hand for
// the reader that opens the path next. A failed check returns from this helper, not from the test
// that called it, though the test is marked as failed.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Finds the group whose kind and name both match, or gives nullptr. The pointer goes into the
// vector passed in, so that vector must outlive it; hence the callers keep their groups in a local
// variable.
const OutputFigures *groupNamed(const std::vector<OutputFigures> &groups, OutputFigures::Kind kind,
                                const QString &name = {})
{
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const OutputFigures &g) {
        return g.kind == kind && g.name == name;
    });
    return found == groups.end() ? nullptr : &*found;
}

} // namespace

class OutputFiguresTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before the test of the same name and calls that test once per row. Column
    // names and types must match its QFETCH lines exactly.
    void readerKeepsEachAttemptsDevice_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<bool>("setAside");
        QTest::addColumn<int>("leading");
        QTest::newRow("as this version writes it") << QByteArray(headerLine) << 1 << false << 0;
        // The semicolons and the final carriage return are what Columns::fromHeader has to go by
        // to find the form, which then lays out the attempts as well as the header.
        QTest::newRow("saved back by a French spreadsheet")
            << QByteArray(headerLine).replace(',', ';') + "\r" << 1 << false << 0;
        // Long enough to be read by several threads, the first of which alone meets a device
        // (leading lines of it): the others' devices are renumbered at the seams.
        QTest::newRow("read in stretches") << QByteArray(headerLine) << 6'000 << false << 120'000;
        // The attempts after a set-aside one move up, their devices with them.
        QTest::newRow("one attempt set aside") << QByteArray(headerLine) << 1 << true << 0;
    }
    void readerKeepsEachAttemptsDevice()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, repeat);
        QFETCH(bool, setAside);
        QFETCH(int, leading);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        const std::vector<Line> lines = mixedLines();
        const Columns form = *Columns::fromHeader(header);
        // A headset attempt from two days before the main ones, with a correction of 5.0 that no
        // other line has. It therefore adds a setting of its own, although the device turns up
        // again later.
        Line lead{entryAt(0, Outcome::Reaction, 200.0, 20), {headset, true, 30.0, 5.0}};
        lead.entry.output = OutputUse{.key = headset, .reportedDelayMs = 30.0, .correctionMs = 5.0};
        const QByteArray leadLine = formatAttemptLine(lead.entry, form);
        QByteArray bytes = fileOf(lines, form, repeat);
        // Goes in right after the header line, so these lines come first, as they do in expected.
        // With leading at 0 nothing is inserted.
        bytes.insert(bytes.indexOf('\n') + 1, leadLine.repeated(leading));
        std::vector<Line> expected(std::size_t(leading), lead);
        for (int r = 0; r < repeat; ++r) {
            expected.insert(expected.end(), lines.begin(), lines.end());
        }
        if (setAside) {
            // The speakers' second attempt.
            bytes += formatSetAsideLine(lines[5].entry, form);
            // Index 5 is the right one because the row that sets an attempt aside has no leading
            // lines and a single repeat. The line added to the file must itself count neither as
            // an attempt nor as a skipped line.
            expected.erase(expected.begin() + 5);
        }
        writeAll(path, bytes);

        const History h = readHistory(path);
        QCOMPARE(h.skippedLines, 0);
        QCOMPARE(h.attempts.size(), expected.size());
        QCOMPARE(h.outputs.of.size(), h.attempts.size());
        // Two devices, each with its corrections, and the line without one.
        QCOMPARE(h.outputs.settings.size(), std::size_t(leading > 0 ? 5 : 4));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Through &t = expected[i].through;
            const AttemptOutput &o = h.outputs.of[i];
            QCOMPARE(h.attempts[i].whenMs, expected[i].entry.when.toMSecsSinceEpoch());
            if (!t.recorded) {
                if (o.setting != unrecordedOutput) {
                    QFAIL(qPrintable(QStringLiteral("older attempt %1 has a device").arg(i)));
                }
                // The marker for an unrecorded output is not an index into settings, so the checks
                // below do not apply to it.
                continue;
            }
            // Checked before the lookup, since operator[] does no bounds check of its own. An
            // index left unadjusted when stretches are joined would fail here or at the name.
            QVERIFY(o.setting < h.outputs.settings.size());
            const OutputSetting &setting = h.outputs.settings[o.setting];
            // Tested by hand so that a failure names the attempt: the long row has 210,000 of them
            // (120,000 leading lines and 6,000 times 15).
            if (setting.name != t.device) {
                QFAIL(qPrintable(QStringLiteral("attempt %1 went through %2, not %3")
                                     .arg(i)
                                     .arg(setting.name, t.device)));
            }
            if (t.device.isEmpty()) {
                QVERIFY(std::isnan(o.reportedDelayMs));
                QVERIFY(std::isnan(setting.correctionMs));
            } else {
                // The reader keeps the reported delay as a float. 21.333 has no exact binary form,
                // so the expected value must go through float too; the corrections used here are
                // exact and need no such step.
                QCOMPARE(double(o.reportedDelayMs), double(float(t.reportedMs)));
                QCOMPARE(double(setting.correctionMs), t.correctionMs);
            }
        }
    }

    // A file begun by an older version keeps its header; the lines appended since hold the
    // device after the columns it names, so that the device of a new attempt is not lost.
    void anOlderFileGainsTheDevices_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("oldLine");
        QTest::newRow("a header with the session")
            << QByteArray(olderHeader)
            << QByteArray("2026-12-21T09:00:00.000+01:00,reaction,300.000,Rapide,12,1.000,"
                          "PulseAudio,2026-12-21T09:00:00.000+01:00");
        QTest::newRow("a header before the session")
            << QByteArray("when,outcome,delay_ms,mode,max_wait_s,wait_s,sound")
            << QByteArray("2026-12-21T09:00:00.000+01:00,reaction,300.000,Rapide,12,1.000,"
                          "PulseAudio");
    }
    void anOlderFileGainsTheDevices()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, oldLine);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        // Kept apart because the check below wants these bytes unchanged at the head of the file:
        // appending must rewrite neither the old header nor the old line.
        const QByteArray before = header + '\n' + oldLine + '\n';
        writeAll(path, before);
        const std::vector<Line> lines = mixedLines();
        // The headset's last reaction, then the press before the beep.
        const AttemptEntry &heard = lines[13].entry;
        const AttemptEntry &early = lines[8].entry;
        const AttemptLog log(path);
        // An empty optional is the expected answer to an append that worked.
        QCOMPARE(log.append(heard), std::nullopt);
        QCOMPARE(log.append(early), std::nullopt);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Both rows expect the same appended text. Even under the header that stops at the sound,
        // the new lines carry the session, and the device, reported delay and correction follow
        // it. The press before the beep ends at the session, with no empty columns after it.
        QCOMPARE(file.readAll(),
                 before +
                     "2026-12-22T09:13:00.000+01:00,reaction,440.000,Rapide,12,4.250,PipeWire,"
                     "2026-12-22T09:00:00.000+01:00," +
                     headset.toUtf8() +
                     ",40.500,-1.875\n"
                     "2026-12-22T09:08:00.000+01:00,false_start,,Rapide,12,4.250,PipeWire,"
                     "2026-12-22T09:00:00.000+01:00\n");
        const History h = readHistory(path);
        QCOMPARE(h.attempts.size(), std::size_t(3));
        QCOMPARE(h.skippedLines, 0);
        QCOMPARE(h.outputs.of[0].setting, unrecordedOutput);
        // The header names no device column, so the reader must find the device by its place after
        // the session. The attempt before it and the one after it stay unrecorded, which shows
        // that the device does not spill over to its neighbours.
        QCOMPARE(h.outputs.settings.at(h.outputs.of[1].setting).name, headset);
        QCOMPARE(h.outputs.of[1].reportedDelayMs, 40.5f);
        QCOMPARE(h.outputs.settings.at(h.outputs.of[1].setting).correctionMs, -1.875f);
        // Without a device, the line is as the header has it: counted with the older ones.
        QCOMPARE(h.outputs.of[2].setting, unrecordedOutput);
        QCOMPARE(h.attempts[2].outcome, Outcome::FalseStart);
    }

    void figuresOfEachDevice()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        writeAll(path, fileOf(mixedLines(), *Columns::fromHeader(headerLine)));
        const History h = readHistory(path);
        const std::vector<OutputFigures> groups = figuresByOutput(h.attempts, h.outputs);
        // The devices, the latest used first; then the press without one; the older lines last.
        QCOMPARE(groups.size(), std::size_t(4));
        QCOMPARE(groups[0].name, headset);
        QCOMPARE(groups[1].name, speakers);
        QCOMPARE(groups[2].kind, OutputFigures::Kind::NoDevice);
        QCOMPARE(groups[3].kind, OutputFigures::Kind::Unrecorded);

        // The figures of them all, given, are no device's when there are several.
        const Figures all = figuresOf(h.attempts);
        // Passing the figures of all the attempts lets a lone group take them as they are. With
        // four groups each must still get its own, which the loop checks against the call made
        // without them.
        const std::vector<OutputFigures> given = figuresByOutput(h.attempts, h.outputs, {}, &all);
        QCOMPARE(given.size(), groups.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            QCOMPARE(given[i].figures.attempts(), groups[i].figures.attempts());
            QCOMPARE(given[i].figures.median, groups[i].figures.median);
        }

        const OutputFigures &head = groups[0];
        // The timeout counts as an attempt and a lapse but has no delay, hence six attempts and
        // five timed. The median is the third of 400 to 440, that is 420.
        QCOMPARE(head.figures.attempts(), 6);
        QCOMPARE(head.figures.timed(), 5);
        QCOMPARE(head.figures.timeouts, 1);
        QCOMPARE(head.figures.lapses(), 1);
        QCOMPARE(head.figures.median, std::optional(420.0));
        // Six reports: the median is the mean of the third and fourth, 40.5 and 41.0.
        QCOMPARE(head.reportedCount, 6);
        // The timeout's report of 41.0 takes part as well. Sorted, the reports are 40.0, 40.5,
        // 40.5, 41.0, 41.5 and 42.0.
        QCOMPARE(head.reportedDelayMs, std::optional(40.75));
        QVERIFY(head.correctionChanged());
        // The correction of a group is that of its latest attempt, here -1.875; the lowest and
        // highest span all of its attempts and include the 0 from before the calibration.
        QCOMPARE(head.correctionMs, std::optional(-1.875));
        QCOMPARE(head.lowestCorrectionMs, std::optional(-1.875));
        QCOMPARE(head.highestCorrectionMs, std::optional(0.0));

        const OutputFigures &speaker = groups[1];
        QCOMPARE(speaker.figures.attempts(), 4);
        QCOMPARE(speaker.figures.anticipations, 1);
        // No early press here: the one false start is the 50 ms anticipation, which falseStarts()
        // counts too.
        QCOMPARE(speaker.figures.falseStarts(), 1);
        QCOMPARE(speaker.figures.median, std::optional(260.0));
        QCOMPARE(speaker.reportedDelayMs, std::optional(double(float(21.333))));
        QVERIFY(!speaker.correctionChanged());
        QCOMPARE(speaker.correctionMs, std::optional(0.0));

        QCOMPARE(groups[2].figures.earlyPresses, 1);
        QCOMPARE(groups[2].figures.attempts(), 1);
        QVERIFY(!groups[2].reportedDelayMs);
        QVERIFY(!groups[2].correctionMs);
        QCOMPARE(groups[3].figures.attempts(), 4);
        // The median of 300, 320 and 340; the older false start makes the fourth attempt but
        // brings no delay.
        QCOMPARE(groups[3].figures.median, std::optional(320.0));

        // Each attempt is in one group: together they are the figures of all.
        qsizetype total = 0;
        for (const OutputFigures &g : groups) {
            total += g.figures.attempts();
        }
        QCOMPARE(total, figuresOf(h.attempts).attempts());

        // A period takes its attempts only: today leaves the older lines out.
        Selection today;
        // The day is taken from the last attempt and not from the clock, so the result does not
        // depend on when the test runs.
        today.sinceDay = h.attempts.back().localDay();
        today.sessionDays = h.sessionDays;
        const std::vector<OutputFigures> ofToday = figuresByOutput(h.attempts, h.outputs, today);
        QCOMPARE(ofToday.size(), std::size_t(3));
        QVERIFY(!groupNamed(ofToday, OutputFigures::Kind::Unrecorded));
        QCOMPARE(groupNamed(ofToday, OutputFigures::Kind::Device, headset)->figures.attempts(), 6);

        // Attempts made by hand, without their devices: all counted as older lines.
        const std::vector<OutputFigures> bare = figuresByOutput(h.attempts, AttemptOutputs());
        QCOMPARE(bare.size(), std::size_t(1));
        QCOMPARE(bare[0].kind, OutputFigures::Kind::Unrecorded);
        QCOMPARE(bare[0].figures.attempts(), qsizetype(h.attempts.size()));
        const std::vector<OutputFigures> bareGiven =
            figuresByOutput(h.attempts, AttemptOutputs(), {}, &all);
        QCOMPARE(bareGiven.size(), std::size_t(1));
        QCOMPARE(bareGiven[0].kind, OutputFigures::Kind::Unrecorded);
        QCOMPARE(bareGiven[0].figures.median, bare[0].figures.median);
    }

    // This run's devices, from the recorder, are those the file gives back once read again.
    void thisRunsDevicesAsTheFileGivesThem()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        // The recorder stamps attempts with the real time, so they do not have the times of
        // mixedLines, and the comparison below leaves times out. As unwritable does nothing, a
        // failed write would show up as a difference between the two sets of groups.
        HistoryRecorder recorder({.log = AttemptLog(path),
                                  .soundName = [] { return QStringLiteral("PipeWire"); },
                                  .unwritable = [](const QString &) {},
                                  .next = nullptr,
                                  .now = [] { return QDateTime::currentDateTime(); },
                                  .session = "2026-12-22T09:00:00.000+01:00"});
        for (const Line &line : mixedLines()) {
            // Older lines are skipped because the recorder writes the present form. That leaves
            // three groups: the headset, the speakers and the press without a device.
            if (!line.through.recorded) {
                continue;
            }
            const AttemptEntry &e = line.entry;
            recorder.attemptEnded({.outcome = e.outcome,
                                   .delaySeconds = e.delayMs / 1000.0,
                                   .waitSeconds = e.waitS,
                                   .maxWaitSeconds = e.maxWaitS,
                                   .mode = e.mode,
                                   .output = e.output});
        }
        // Read straight after the loop with the recorder still alive, so each attempt must already
        // be in the file when attemptEnded returns.
        const History read = readHistory(path);
        const std::vector<OutputFigures> fromFile = figuresByOutput(read.attempts, read.outputs);
        const std::vector<OutputFigures> fromRun =
            figuresByOutput(recorder.sessionAttempts(), recorder.sessionOutputs());
        QCOMPARE(fromRun.size(), fromFile.size());
        QCOMPARE(fromRun.size(), std::size_t(3));
        for (std::size_t i = 0; i < fromRun.size(); ++i) {
            QCOMPARE(fromRun[i].kind, fromFile[i].kind);
            QCOMPARE(fromRun[i].name, fromFile[i].name);
            QCOMPARE(fromRun[i].figures.attempts(), fromFile[i].figures.attempts());
            QCOMPARE(fromRun[i].figures.median, fromFile[i].figures.median);
            QCOMPARE(fromRun[i].reportedDelayMs, fromFile[i].reportedDelayMs);
            QCOMPARE(fromRun[i].correctionMs, fromFile[i].correctionMs);
            QCOMPARE(fromRun[i].correctionChanged(), fromFile[i].correctionChanged());
        }
    }

    void devicesInWords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<double>>("corrections");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("correction");
        using D = QList<double>;
        const int device = int(OutputFigures::Kind::Device);
        QTest::newRow("one correction")
            << device << headset << D{152.125, 152.125, 152.125} << headset << "152,1 ms";
        QTest::newRow("calibrated since")
            << device << headset << D{0.0, 152.125, 152.125} << headset
            << "152,1 ms (a changé : de 0,0 ms à 152,1 ms)";
        // The latest correction, 0, comes first in the text; the range then goes from lowest to
        // highest, not from first to last, so it reads 0 to 100 although the change went the other
        // way.
        QTest::newRow("forgotten since") << device << headset << D{100.0, 0.0} << headset
                                         << "0,0 ms (a changé : de 0,0 ms à 100,0 ms)";
        // The two values lie 0.02 ms apart, so the ends of the range are expected with three
        // decimals, where the other rows have one. The latest, 100.27, still shows as 100,3.
        QTest::newRow("two corrections within a tenth")
            << device << headset << D{100.25, 100.27} << headset
            << "100,3 ms (a changé : de 100,250 ms à 100,270 ms)";
        QTest::newRow("a press before the beep") << int(OutputFigures::Kind::NoDevice) << QString()
                                                 << D{} << "Aucune sortie (appui avant le bip)"
                                                 << "—";
        QTest::newRow("older lines") << int(OutputFigures::Kind::Unrecorded) << QString() << D{}
                                     << "Sortie inconnue (lignes anciennes)"
                                     << "—";
    }
    void devicesInWords()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QList<double>, corrections);
        QFETCH(QString, label);
        QFETCH(QString, correction);
        // The corrections in the order of the attempts, a minute apart.
        std::vector<Attempt> attempts;
        AttemptOutputs outputs;
        // At least one attempt is made, so that the rows without corrections still have a group to
        // put into words.
        for (qsizetype i = 0; i < std::max<qsizetype>(1, corrections.size()); ++i) {
            Attempt a;
            a.whenMs = 1'800'000'000'000 + 60'000 * i;
            a.delayMs = 300.0;
            attempts.push_back(a);
            if (kind == int(OutputFigures::Kind::Unrecorded)) {
                outputs.of.push_back({});
                continue;
            }
            // A new setting is added per attempt, even when name and correction repeat, as in the
            // row with 152.125 three times. The single group expected below therefore requires
            // grouping by device name and not by setting index.
            outputs.settings.push_back({name, corrections.isEmpty()
                                                  ? std::numeric_limits<float>::quiet_NaN()
                                                  : float(corrections[i])});
            // Comes after the setting has been added, so that size() - 1 is its index.
            outputs.of.push_back({10.0f, quint32(outputs.settings.size() - 1)});
        }
        const std::vector<OutputFigures> groups = figuresByOutput(attempts, outputs);
        QCOMPARE(groups.size(), std::size_t(1));
        // One device: the figures of them all, given, are its own.
        const Figures all = figuresOf(attempts);
        const std::vector<OutputFigures> given = figuresByOutput(attempts, outputs, {}, &all);
        QCOMPARE(given.size(), std::size_t(1));
        QCOMPARE(given[0].figures.median, groups[0].figures.median);
        QCOMPARE(given[0].figures.attempts(), groups[0].figures.attempts());
        QCOMPARE(given[0].correctionMs, groups[0].correctionMs);
        QCOMPARE(int(groups[0].kind), kind);
        QCOMPARE(outputLabel(groups[0]), label);
        QCOMPARE(correctionText(groups[0], statisticsLocale()), correction);
    }

    // `--stats` gives each device's figures in French, under the period's name.
    void terminalGivesEachDevice()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("attempts.csv"));
        writeAll(path, fileOf(mixedLines(), *Columns::fromHeader(headerLine)));
        const History h = readHistory(path);
        // The report counts days from 1 January 1970. Fixing the day at that of the latest
        // attempts keeps the Today period the same on any date.
        const qint64 today = QDate(1970, 1, 1).daysTo(QDate(2026, 12, 22));
        const QLocale locale = statisticsLocale();
        const auto withDevices = [&](Period period) {
            StatsReport report = reportOf(h, {}, {period, 0}, today);
            // The device figures are worked out from the finished report, so reportOf has to come
            // first; the text shows them only once they are stored in it.
            report.byOutput = outputFiguresOf(h, report, today);
            return report;
        };
        const QStringList text = reportText(withDevices(Period::All), h, path, locale).split(u'\n');
        // The checks that follow start from this heading, so that similar rows of the general
        // figures above it cannot satisfy them.
        const auto from = std::find(text.begin(), text.end(),
                                    QStringLiteral("Par sortie son (Tous les essais) :"));
        QVERIFY2(from != text.end(), qPrintable(text.join(u'\n')));
        // Each group's heading, then its delay and correction, then its figures.
        const QStringList expected{
            QStringLiteral("Sortie « %1 » : 6 essais").arg(headset),
            QStringLiteral("  Délai annoncé par le serveur (médiane) :     40,8 ms"),
            QStringLiteral("  Correction appliquée :                       -1,9 ms (a changé : de "
                           "-1,9 ms à 0,0 ms)"),
        };
        // The headset is the latest used, so its rows come directly under the heading, in this
        // order. The median report of 40.75 is written 40,8 and the correction of -1.875 is
        // written -1,9.
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QVERIFY2((from + 1 + i)->startsWith(expected[i]), qPrintable(*(from + 1 + i)));
        }
        QVERIFY((from + 2)->endsWith(QStringLiteral("(n = 6)")));
        // Compares whole rows, so the ending counts: "1 essai" would not match a row that said "1
        // essais".
        const auto headed = [&](const QString &heading) {
            return std::find(from, text.end(), heading) != text.end();
        };
        QVERIFY(headed(QStringLiteral("Sortie « %1 » : 4 essais").arg(speakers)));
        QVERIFY(headed(QStringLiteral("Aucune sortie (appui avant le bip) : 1 essai")));
        QVERIFY(headed(QStringLiteral("Sortie inconnue (lignes anciennes) : 4 essais")));
        // The first median row after the heading belongs to the headset, whose group comes first.
        // Its n is 5, against 6 for the reported delay, because the timeout has no reaction time.
        const auto median = std::find_if(from, text.end(), [](const QString &row) {
            return row.startsWith(QStringLiteral("  Médiane :"));
        });
        QVERIFY(median != text.end());
        QVERIFY2(median->contains(QStringLiteral("420,0 ms")) &&
                     median->endsWith(QStringLiteral("(n = 5)")),
                 qPrintable(*median));

        // Today: the older lines, of the day before, are not among them.
        const QString ofToday = reportText(withDevices(Period::Today), h, path, locale);
        // The line break inside the expected text requires the headset's heading to follow the
        // period's heading at once.
        QVERIFY(ofToday.contains(
            QStringLiteral("Par sortie son (Aujourd'hui) :\nSortie « %1 »").arg(headset)));
        QVERIFY(!ofToday.contains(QStringLiteral("Sortie inconnue")));
    }
};

// Provides a main() without a GUI application, as nothing here opens a window. The test class is
// declared in this source file, so the code moc generates for it has to be included below.
QTEST_GUILESS_MAIN(OutputFiguresTest)
#include "tst_outputfigures.moc"
