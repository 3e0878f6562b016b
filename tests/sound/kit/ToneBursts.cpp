/*
 * Groups loud samples into bursts in a single forward pass.
 */
#include "ToneBursts.h"

#include <cstdlib>

namespace ubrin::soundtest {

std::vector<Burst> findBursts(const std::vector<qint16> &samples, int threshold, qsizetype maxGap)
{
    std::vector<Burst> bursts;
    for (qsizetype i = 0; i < static_cast<qsizetype>(samples.size()); ++i) {
        if (std::abs(int(samples[static_cast<std::size_t>(i)])) < threshold) {
            continue;
        }
        // With last at 10 and i at 14, three quiet samples lie between, so a maxGap of 3 still
        // joins them.
        if (!bursts.empty() && i - bursts.back().last - 1 <= maxGap) {
            bursts.back().last = i;
        } else {
            bursts.push_back({i, i});
        }
    }
    return bursts;
}

} // namespace ubrin::soundtest
