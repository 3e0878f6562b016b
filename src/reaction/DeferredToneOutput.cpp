// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeferredToneOutput.h"

namespace ubrin {

// Stands in for a tone output that is created on first use. Calls that need the real one go
// through output(), which builds it once under m_buildLock, while isBuilt, toneFileBuilt and rest
// only look at what exists and never trigger the build.
DeferredToneOutput::DeferredToneOutput(Factory factory) : m_factory(std::move(factory)) {}

DeferredToneOutput::~DeferredToneOutput() = default;

ToneOutput &DeferredToneOutput::output() const
{
    // The factory runs with this lock held, so it must not call back into this object: the mutex
    // is not recursive.
    const std::lock_guard lock(m_buildLock);
    if (!m_output) {
        m_output = m_factory();
        if (!m_toneFile.isEmpty()) {
            m_output->toneFileBuilt(m_toneFile);
        }
    }
    // The reference outlives the lock because m_output, once set, is not replaced before
    // destruction.
    return *m_output;
}

bool DeferredToneOutput::isBuilt() const
{
    const std::lock_guard lock(m_buildLock);
    return m_output != nullptr;
}

QString DeferredToneOutput::name() const
{
    return output().name();
}

void DeferredToneOutput::toneFileBuilt(const QString &path)
{
    const std::lock_guard lock(m_buildLock);
    if (m_output) {
        m_output->toneFileBuilt(path);
    } else {
        // Only the latest path is kept; output() passes it on after building.
        m_toneFile = path;
    }
}

void DeferredToneOutput::warmUp()
{
    output().warmUp();
}

ToneStart DeferredToneOutput::sndPlaySoundA(const QString &name, unsigned flags)
{
    return output().sndPlaySoundA(name, flags);
}

std::optional<ToneFailure> DeferredToneOutput::missing()
{
    return output().missing();
}

std::optional<OutputUse> DeferredToneOutput::currentOutput()
{
    return output().currentOutput();
}

void DeferredToneOutput::rest()
{
    // Only the pointer is fetched under the lock, so a slow rest() does not block other callers.
    ToneOutput *built = nullptr;
    {
        const std::lock_guard lock(m_buildLock);
        built = m_output.get();
    }
    if (built) {
        built->rest();
    }
}

} // namespace ubrin
