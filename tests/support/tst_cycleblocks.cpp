// SPDX-License-Identifier: GPL-3.0-or-later
#include "CycleBlocks.h"

#include <spa/buffer/buffer.h>

#include <QTest>

#include <vector>

using ubrin::listening::CycleBlocks;

namespace {

// At 1000 frames a second a frame lasts a millisecond: dates in whole frames read easily.
constexpr int rate = 1000;
constexpr std::int64_t frameNs = 1'000'000;

/// A cycle as PipeWire hands it over: frames, its chunk's flags, when its first frame played.
struct Cycle
{
    int count;
    std::uint32_t flags;
    std::int64_t playedNs;
};

/// What the recording got: a hole (true) or frames, how many, and their date.
struct Block
{
    bool hole;
    std::size_t count;
    std::int64_t playedNs;
    bool operator==(const Block &) const = default;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Cycle>)
Q_DECLARE_METATYPE(std::vector<Block>)

namespace QTest {
template <> char *toString(const std::vector<Block> &blocks)
{
    QByteArray text;
    for (const Block &b : blocks) {
        text += (b.hole ? "hole " : "frames ") + QByteArray::number(qulonglong(b.count)) + " at " +
                QByteArray::number(b.playedNs / frameNs) + "; ";
    }
    return qstrdup(text.constData());
}
} // namespace QTest

class CycleBlocksTest : public QObject
{
    Q_OBJECT
private slots:
    void blocks_data()
    {
        QTest::addColumn<std::vector<Cycle>>("cycles");
        QTest::addColumn<std::vector<Block>>("recorded");
        const std::uint32_t none = SPA_CHUNK_FLAG_NONE;
        const std::uint32_t empty = SPA_CHUNK_FLAG_EMPTY;
        const std::uint32_t corrupted = SPA_CHUNK_FLAG_CORRUPTED;
        QTest::newRow("cycles end to end")
            << std::vector<Cycle>{{4, none, 100 * frameNs}, {4, none, 104 * frameNs}}
            << std::vector<Block>{{false, 4, 100 * frameNs}, {false, 4, 104 * frameNs}};
        QTest::newRow("dates a fraction of a frame off leave no hole")
            << std::vector<Cycle>{{4, none, 100 * frameNs}, {4, none, 104 * frameNs + 400'000}}
            << std::vector<Block>{{false, 4, 100 * frameNs}, {false, 4, 104 * frameNs + 400'000}};
        // A recording resampled from a 44.1 kHz graph: 279 frames, then 278, for 256 of the
        // graph's; here a cycle of 4 is dated a frame and a half late.
        QTest::newRow("a frame or so more or less from a resampler is no hole")
            << std::vector<Cycle>{{4, none, 100 * frameNs}, {4, none, 105 * frameNs + 400'000}}
            << std::vector<Block>{{false, 4, 100 * frameNs}, {false, 4, 105 * frameNs + 400'000}};
        QTest::newRow("a cycle that never came is a hole where it played")
            << std::vector<Cycle>{{4, none, 100 * frameNs}, {4, none, 108 * frameNs}}
            << std::vector<Block>{
                   {false, 4, 100 * frameNs}, {true, 4, 104 * frameNs}, {false, 4, 108 * frameNs}};
        // The sink found the listener's last cycle still untaken: this one comes flagged empty,
        // zeros in place of the tone.
        QTest::newRow("a cycle flagged empty is a hole, and the next one keeps its place")
            << std::vector<Cycle>{{4, none, 100 * frameNs},
                                  {4, empty, 104 * frameNs},
                                  {4, none, 108 * frameNs}}
            << std::vector<Block>{
                   {false, 4, 100 * frameNs}, {true, 4, 104 * frameNs}, {false, 4, 108 * frameNs}};
        QTest::newRow("a corrupted cycle too, and one that never came after it")
            << std::vector<Cycle>{{4, corrupted, 100 * frameNs}, {4, none, 112 * frameNs}}
            << std::vector<Block>{
                   {true, 4, 100 * frameNs}, {true, 8, 104 * frameNs}, {false, 4, 112 * frameNs}};
        QTest::newRow("a cycle without frames changes nothing")
            << std::vector<Cycle>{{4, none, 100 * frameNs},
                                  {0, none, 104 * frameNs},
                                  {4, none, 104 * frameNs}}
            << std::vector<Block>{{false, 4, 100 * frameNs}, {false, 4, 104 * frameNs}};
    }

    void blocks()
    {
        QFETCH(std::vector<Cycle>, cycles);
        QFETCH(std::vector<Block>, recorded);
        std::vector<Block> got;
        const std::vector<std::int16_t> frames(16, 20000);
        CycleBlocks blocks(rate, [&](const std::int16_t *f, std::size_t count, std::int64_t ns) {
            got.push_back({f == nullptr, count, ns});
        });
        for (const Cycle &cycle : cycles) {
            blocks.take(frames.data(), std::size_t(cycle.count), cycle.flags, cycle.playedNs);
        }
        QCOMPARE(got, recorded);
    }
};

QTEST_GUILESS_MAIN(CycleBlocksTest)
#include "tst_cycleblocks.moc"
