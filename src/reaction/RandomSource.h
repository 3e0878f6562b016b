#pragma once

#include <memory>
#include <random>

namespace ubrin {

/// Uniform numbers in [0, 1), one per test.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual double next() = 0;
};

/// A Mersenne twister. Seeded from the system's random device unless a seed is given, so that
/// the first wait after a start differs from one run to the next.
class MersenneRandomSource final : public RandomSource
{
public:
    MersenneRandomSource();
    explicit MersenneRandomSource(std::uint64_t seed) : m_engine(seed) {}
    double next() override;

private:
    std::mt19937_64 m_engine;
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
};

} // namespace ubrin
