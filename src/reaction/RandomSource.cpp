#include "RandomSource.h"

namespace ubrin {

MersenneRandomSource::MersenneRandomSource()
{
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    m_engine.seed(seed);
}

double MersenneRandomSource::next()
{
    // uniform_real_distribution may return its upper bound through rounding; keep [0, 1).
    double r = m_uniform(m_engine);
    return r < 1.0 ? r : 0.0;
}

} // namespace ubrin
