#pragma once

#include <QtGlobal>

#include <vector>

namespace ubrin::soundtest {

/// A stretch of sound: indices of its first and last loud sample.
struct Burst
{
    qsizetype first = 0;
    qsizetype last = 0;
    qsizetype length() const { return last - first + 1; }
};

/// The stretches where |sample| reaches threshold, split wherever more than maxGap quiet samples
/// follow each other (a sine's zero crossings are shorter than that).
std::vector<Burst> findBursts(const std::vector<qint16> &samples, int threshold, qsizetype maxGap);

} // namespace ubrin::soundtest
