// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"
#include "RandomSource.h"
#include "RecordsAccess.h"
#include "ToneOutput.h"

namespace ubrin {

/// An output that plays nothing and takes the moment of the call for the onset: for the tests of
/// parts that need an output but no sound.
class SilentToneOutput final : public ToneOutput
{
public:
    explicit SilentToneOutput(const Clock &clock) : m_clock(clock) {}
    QString name() const override { return QStringLiteral("silent"); }
    void warmUp() override {}
    ToneStart sndPlaySoundA(const QString &, unsigned) override
    {
        return ToneStart::heardAt(m_clock.now());
    }
    void rest() override {}

private:
    const Clock &m_clock;
};

/// Records that hold nothing: no time ever qualifies.
class NoRecords final : public RecordsAccess
{
public:
    std::optional<double> rank5LoadedTime() const override { return std::nullopt; }
    void load_Record() override {}
    bool isRecordDialogVisible() override { return false; }
    void App_FormInRecor(double) override {}
};

/// A random source that always draws the middle of its range: for tests that need the parts
/// but no particular wait.
class FixedRandom final : public RandomSource
{
public:
    double next() override { return 0.5; }
};

} // namespace ubrin
