// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"
#include "ToneOutput.h"

#include <QSoundEffect>

namespace ubrin::bench {

/// The beep done the naive way, for the benchmark only: the tone file through QSoundEffect, and
/// the tone's time read from the clock once the play call has returned.
class QSoundEffectToneOutput final : public ToneOutput
{
public:
    explicit QSoundEffectToneOutput(const Clock &clock) : m_clock(clock) {}

    /// Loads the tone file (built at start) before the first beep needs it.
    void warmUp() override;
    QString name() const override { return QStringLiteral("qsoundeffect"); }
    ToneStart sndPlaySoundA(const QString &name, unsigned flags) override;
    void rest() override {}

private:
    void useFile(const QString &name);

    const Clock &m_clock;
    QSoundEffect m_effect;
};

} // namespace ubrin::bench
