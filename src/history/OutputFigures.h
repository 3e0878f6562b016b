// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AttemptOutput.h"
#include "Figures.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace ubrin::history {

struct AttemptEntry;

/// The figures of the attempts whose beep went through one output device, with what the server
/// reported for it and the correction applied there.
struct OutputFigures
{
    enum class Kind : quint8
    {
        /// A device the output column names.
        Device,
        /// Lines with the device columns but no device: presses before the beep.
        NoDevice,
        /// Lines written before the device columns.
        Unrecorded
    };
    Kind kind = Kind::Device;
    /// As the output column names it; empty for the other kinds.
    QString name;
    Figures figures;
    /// The median of the delays the server reported, over the reportedCount lines that say one.
    std::optional<double> reportedDelayMs;
    qsizetype reportedCount = 0;
    /// The correction of the latest attempt, and the least and the greatest of them all, in
    /// milliseconds; nothing when no line says one.
    std::optional<double> correctionMs;
    std::optional<double> lowestCorrectionMs;
    std::optional<double> highestCorrectionMs;
    /// When the latest attempt ended, in milliseconds since the epoch (UTC).
    qint64 lastMs = 0;

    /// Whether the correction was not the same on every line of the device.
    bool correctionChanged() const
    {
        return lowestCorrectionMs && highestCorrectionMs &&
               *lowestCorrectionMs != *highestCorrectionMs;
    }
};

/// The figures of the attempts selection takes, by the device each went through (outputs.of
/// beside attempts; an attempt past its end counts as an older line): the devices latest used
/// first, then the presses without a device, then the older lines; only groups with attempts.
/// together, when given, are the figures of all the attempts selection takes: when they all
/// went through one device (or are all older lines), its figures are those.
std::vector<OutputFigures> figuresByOutput(std::span<const Attempt> attempts,
                                           const AttemptOutputs &outputs,
                                           const Selection &selection = {},
                                           const Figures *together = nullptr);

/// The devices of entries' attempts, as the history would read them back.
AttemptOutputs outputsOf(std::span<const AttemptEntry> entries);

/// The name of a group as the user reads it: the device's name, "Aucune sortie (appui avant le
/// bip)" or "Sortie inconnue (lignes anciennes)".
QString outputLabel(const OutputFigures &output);

/// The median reported delay, "40,5 ms"; "—" for none.
QString reportedDelayText(const OutputFigures &output, const QLocale &locale);

/// The correction, "152,1 ms", or when it changed "152,1 ms (a changé : de 0,0 ms à 152,1 ms)";
/// "—" for none.
QString correctionText(const OutputFigures &output, const QLocale &locale);

/// How far the correction changed, "de 0,0 ms à 152,1 ms"; empty when it did not.
QString correctionRangeText(const OutputFigures &output, const QLocale &locale);

} // namespace ubrin::history
