// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomSource.h"

#include <cmath>

namespace ubrin {

MersenneRandomSource::MersenneRandomSource()
{
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    m_engine.seed(seed);
}

double MersenneRandomSource::next()
{
    // Shifting by 40 keeps the top 24 bits; the largest k, 2^24 - 1, still gives a result below 1.
    const std::uint64_t k = m_engine() >> (64 - randomDrawBits);
    return std::ldexp(static_cast<double>(k), -randomDrawBits);
}

} // namespace ubrin
