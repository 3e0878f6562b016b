// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <random>

namespace ubrin {

/// The number of random bits in a draw.
inline constexpr int randomDrawBits = 24;

/// Uniform numbers in [0, 1), one per test: k / 2^24 for k of 24 random bits, as a
/// single-precision generator gives. The wait 1 + TempHasard × r, taken in single precision, is
/// then 1 s only for r = 0 and below 1 + TempHasard for every range; a double draw would round
/// its extremes onto both ends.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual double next() = 0;
};

/// The top 24 bits of a Mersenne twister. Seeded from the system's random device unless a seed is
/// given, so that the first wait after a start differs from one run to the next.
class MersenneRandomSource final : public RandomSource
{
public:
    MersenneRandomSource();
    explicit MersenneRandomSource(std::uint64_t seed) : m_engine(seed) {}
    double next() override;

private:
    std::mt19937_64 m_engine;
};

} // namespace ubrin
