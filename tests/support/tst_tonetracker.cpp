// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneTracker.h"

#include <QTest>

#include <vector>

using ubrin::listening::toneThreshold;
using ubrin::listening::ToneTracker;

namespace {

// At 1000 frames a second, 50 quiet frames end a tone.
constexpr int rate = 1000;

/// A stretch of the recording: count frames of one value, or (lost) a hole of count frames.
struct Run
{
    int value;
    int count;
    // The default lets a row write a heard stretch as a pair. In a lost run only count matters,
    // since a hole is skipped without feeding its value.
    bool lost = false;
};

/// One heard tone: first and last loud frame, longest quiet stretch inside, peak, frames the
/// recording lost in it.
using Heard = std::vector<std::int64_t>;

} // namespace

Q_DECLARE_METATYPE(std::vector<Run>)
Q_DECLARE_METATYPE(std::vector<Heard>)

class ToneTrackerTest : public QObject
{
    Q_OBJECT
private slots:
    // Frames are numbered from 0 across the runs of a row, lost ones included, so expected
    // positions are sums of run lengths.
    void tones_data()
    {
        QTest::addColumn<std::vector<Run>>("recording");
        QTest::addColumn<std::vector<std::int64_t>>("onsets");
        QTest::addColumn<std::vector<Heard>>("tones");
        const int loud = 20000;
        // The largest amplitude that is still quiet, so the rows sit right on the boundary.
        const int quiet = toneThreshold - 1;
        QTest::newRow("silence and ripple below the threshold")
            << std::vector<Run>{{0, 100}, {quiet, 10}, {-quiet, 10}} << std::vector<std::int64_t>{}
            << std::vector<Heard>{};
        // Frames 0 to 9 are zero and 10 to 12 quiet, so the tone starts at 13. One frame at the
        // threshold and 20 loud ones end it at 33.
        QTest::newRow("starts on the first frame at the threshold, either sign")
            << std::vector<Run>{{0, 10}, {quiet, 3}, {-toneThreshold, 1}, {loud, 20}, {0, 60}}
            << std::vector<std::int64_t>{13} << std::vector<Heard>{{13, 33, 0, loud, 0}};
        // Frames 10 to 58 are quiet, one short of an end, so loud frames 59 to 68 extend the same
        // tone. The peak is a magnitude: -20001 gives 20001.
        QTest::newRow("a hole shorter than the end of a tone stays inside it")
            << std::vector<Run>{{loud, 10}, {0, 49}, {-loud - 1, 10}, {0, 50}}
            << std::vector<std::int64_t>{0} << std::vector<Heard>{{0, 68, 49, loud + 1, 0}};
        QTest::newRow("50 quiet frames end it: two tones")
            << std::vector<Run>{{loud, 10}, {0, 50}, {loud, 10}, {0, 50}}
            << std::vector<std::int64_t>{0, 60}
            << std::vector<Heard>{{0, 9, 0, loud, 0}, {60, 69, 0, loud, 0}};
        // The hole moves the position on by 50 and ends the first tone. It lies right before frame
        // 60, so its 50 frames are charged to the second tone.
        QTest::newRow("frames the recording lost count as silence")
            << std::vector<Run>{{loud, 10}, {0, 50, true}, {loud, 10}, {0, 50}}
            << std::vector<std::int64_t>{0, 60}
            << std::vector<Heard>{{0, 9, 0, loud, 0}, {60, 69, 0, loud, 50}};
        // The gap before frame 35 is 5 quiet frames plus 20 lost, hence 25. The later hole of 30
        // follows the last loud frame, 44, and is left out of both numbers.
        QTest::newRow("a hole inside a tone is counted in it, not the one after it")
            << std::vector<Run>{{loud, 10}, {0, 5},        {0, 20, true},
                                {loud, 10}, {0, 30, true}, {0, 30}}
            << std::vector<std::int64_t>{0} << std::vector<Heard>{{0, 44, 25, loud, 20}};
        // Two heard quiet frames between hole and onset still charge the 8 lost frames to the tone
        // starting at 20. Three do not, so the tone at 91 reports none.
        QTest::newRow("a hole right before the first loud frame: the onset may lie in it")
            << std::vector<Run>{{0, 10},      {0, 8, true}, {quiet, 2}, {loud, 10}, {0, 50},
                                {0, 8, true}, {quiet, 3},   {loud, 10}, {0, 50}}
            << std::vector<std::int64_t>{20, 91}
            << std::vector<Heard>{{20, 29, 0, loud, 8}, {91, 100, 0, loud, 0}};
        QTest::newRow("a tone under way when the recording ends")
            << std::vector<Run>{{0, 5}, {loud, 10}} << std::vector<std::int64_t>{5}
            << std::vector<Heard>{{5, 14, 0, loud, 0}};
    }

    void tones()
    {
        QFETCH(std::vector<Run>, recording);
        QFETCH(std::vector<std::int64_t>, onsets);
        QFETCH(std::vector<Heard>, tones);
        ToneTracker tracker(rate);
        std::vector<std::int64_t> startedAt;
        std::vector<Heard> heard;
        // The order of the fields must match Heard, which is compared as a plain list of numbers.
        const auto collect = [&] {
            if (const auto tone = tracker.takeEnded()) {
                heard.push_back({tone->firstFrame, tone->lastFrame, tone->longestGap, tone->peak,
                                 tone->lostFrames});
            }
        };
        for (const Run &run : recording) {
            if (run.lost) {
                // A hole goes in as one call and can end a tone by itself, so ended tones are
                // collected here too.
                tracker.skip(run.count);
                collect();
                continue;
            }
            for (int i = 0; i < run.count; ++i) {
                if (tracker.feed(run.value)) {
                    // The frame just fed is already counted, so its own index is one less: a tone
                    // starting on the very first frame is recorded at 0.
                    startedAt.push_back(tracker.frames() - 1);
                }
                collect();
            }
        }
        // The end of the recording has to close a tone still under way. Without this call the last
        // row would yield an onset but no tone.
        tracker.finish();
        collect();
        QCOMPARE(startedAt, onsets);
        QCOMPARE(heard, tones);
    }
};

QTEST_GUILESS_MAIN(ToneTrackerTest)
#include "tst_tonetracker.moc"
