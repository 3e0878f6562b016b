// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>

namespace ubrin {

/// A calibration's result for one output device: the delay its report leaves out.
struct OutputCorrection
{
    /// Added to the predicted onset of every beep on the device, in milliseconds.
    double correctionMs = 0.0;
    /// How far apart the beeps it was measured on lay, highest less lowest, in milliseconds.
    double spreadMs = 0.0;
    /// How many beeps it was measured on.
    int beeps = 0;
    /// The device as the server described it then.
    QString description = {};
    QDateTime measuredAt = {};
};

/// The corrections kept per output device, under the server's stable name of each, in an INI
/// file of the user's configuration (~/.config/ubrin-test/sorties.conf by default). Read afresh at
/// every call, so that a calibration made by another copy (the command line) counts at the next
/// beep.
class OutputCorrections
{
public:
    /// path: the file; empty for the user's own.
    explicit OutputCorrections(QString path = {});

    const QString &path() const { return m_path; }

    /// The correction of the device named key; nothing when it was never calibrated.
    std::optional<OutputCorrection> find(const QString &key) const;
    /// Every device's correction in milliseconds, by key.
    std::map<QString, double> all() const;
    /// Keeps correction for key, over any earlier one; false (nothing kept) when the file cannot
    /// be written.
    bool store(const QString &key, const OutputCorrection &correction);
    /// Forgets the correction of key; false when there was none.
    bool forget(const QString &key);

    /// The user's own file.
    static QString defaultPath();

private:
    QString m_path;
};

} // namespace ubrin
