// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ToneOutput.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace ubrin {

/// A tone output built when it is first needed, or when told to be: the real output asks the
/// sound server as it is built, which the main window's first paint has no use for. Until it
/// is built nothing plays, so nothing needs resting, and the tone file's samples are read
/// once it exists. All members may be called from any thread.
class DeferredToneOutput final : public ToneOutput
{
public:
    using Factory = std::function<std::unique_ptr<ToneOutput>()>;

    explicit DeferredToneOutput(Factory factory);
    ~DeferredToneOutput() override;
    DeferredToneOutput(const DeferredToneOutput &) = delete;
    DeferredToneOutput &operator=(const DeferredToneOutput &) = delete;

    /// The real output, built now if it was not.
    ToneOutput &output() const;
    bool isBuilt() const;

    QString name() const override;
    void toneFileBuilt(const QString &path) override;
    void warmUp() override;
    ToneStart sndPlaySoundA(const QString &name, unsigned flags) override;
    std::optional<ToneFailure> missing() override;
    std::optional<OutputUse> currentOutput() override;
    void rest() override;

private:
    Factory m_factory;
    mutable std::mutex m_buildLock;
    mutable std::unique_ptr<ToneOutput> m_output;
    /// The tone file built before the output was, handed to it once it is.
    QString m_toneFile;
};

} // namespace ubrin
