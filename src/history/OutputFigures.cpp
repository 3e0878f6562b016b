// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFigures.h"

#include "AttemptLine.h"
#include "FigureBuilder.h"
#include "StatsReport.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <future>

namespace ubrin::history {

namespace {

/// What one group gathers in the pass over the attempts.
struct OutputGroup
{
    OutputFigures shown;
    FigureBuilder builder;
    // Holds just the delays that were given: add() leaves NaN out, since NaN has no place in an
    // order and would spoil the median taken in finish().
    std::vector<float> reported;
    // Set by the first add(). It makes that attempt's time count whatever the starting value of
    // lastMs, and figuresByOutput() drops the groups where it is still false.
    bool any = false;
    qint64 lastMs = 0;
    /// The figures of the group, known already: its times are not gathered again.
    const Figures *given = nullptr;

    // Takes one attempt into the group. NaN stands for "not said" in both the reported delay and
    // the correction, and such a value leaves the fields it would feed untouched.
    void add(const Attempt &a, const AttemptOutput &output, float correctionMs)
    {
        if (!given) {
            builder.add(a);
        }
        if (!std::isnan(output.reportedDelayMs)) {
            reported.push_back(output.reportedDelayMs);
        }
        if (!std::isnan(correctionMs)) {
            const double correction = correctionMs;
            // The first correction is both the lowest and the highest, through value_or. With 0.0
            // and then 152.1 the pair goes from 0.0/0.0 to 0.0/152.1, which correctionChanged()
            // reads as a change.
            shown.lowestCorrectionMs =
                std::min(shown.lowestCorrectionMs.value_or(correction), correction);
            shown.highestCorrectionMs =
                std::max(shown.highestCorrectionMs.value_or(correction), correction);
            // The latest one is what a test on the device uses now.
            if (!shown.correctionMs || a.whenMs >= lastCorrectionMs) {
                shown.correctionMs = correction;
                lastCorrectionMs = a.whenMs;
            }
        }
        if (!any || a.whenMs > lastMs) {
            lastMs = a.whenMs;
        }
        any = true;
    }

    // Closes the group after the last add(). It may run once: it reorders reported and moves shown
    // out.
    OutputFigures finish()
    {
        shown.figures = given ? *given : builder.finish();
        shown.reportedCount = static_cast<qsizetype>(reported.size());
        if (!reported.empty()) {
            // A partial sort is enough: nth_element puts the right value at middle and nothing
            // greater before it. For 40, 10, 30, 20 middle is index 2, which holds 30; the
            // greatest value before it is 20, so the median is 25.
            const auto middle = reported.begin() + std::ptrdiff_t(reported.size() / 2);
            std::nth_element(reported.begin(), middle, reported.end());
            double median = *middle;
            if (reported.size() % 2 == 0) {
                // The mean of the two middle ones, as the other medians are taken.
                median = (median + *std::max_element(reported.begin(), middle)) / 2.0;
            }
            shown.reportedDelayMs = median;
        }
        shown.lastMs = lastMs;
        return std::move(shown);
    }

private:
    // Read only once shown.correctionMs is set, so the starting 0 is never compared with an
    // attempt's time.
    qint64 lastCorrectionMs = 0;
};

} // namespace

// Works in four steps: each output setting is mapped to a group, one pass hands the attempts taken
// to their groups, the groups are finished, and the results are sorted. The first steps look for
// cases where together can be used as it stands.
std::vector<OutputFigures> figuresByOutput(std::span<const Attempt> attempts,
                                           const AttemptOutputs &outputs,
                                           const Selection &selection, const Figures *together)
{
    if (together && outputs.of.empty()) {
        // A history of older lines only: one group, the period's own figures.
        if (together->attempts() == 0) {
            return {};
        }
        OutputFigures older;
        older.kind = OutputFigures::Kind::Unrecorded;
        older.figures = *together;
        return {older};
    }
    // One group per device name, whatever its corrections; then the presses without a device,
    // then the older lines.
    std::vector<OutputGroup> groups;
    // Gives back an index, not a reference: a later emplace_back may move the groups in memory.
    const auto addGroup = [&](OutputFigures::Kind kind, const QString &name) {
        groups.emplace_back();
        groups.back().shown.kind = kind;
        groups.back().shown.name = name;
        return static_cast<quint32>(groups.size() - 1);
    };
    QHash<QString, quint32> byName;
    std::optional<quint32> noDevice;
    // Indexed like outputs.settings. Settings A at 0.0, B at 0.0 and A at 152.1 give 0, 1, 0:
    // device A keeps one group under both corrections.
    std::vector<quint32> groupOfSetting;
    groupOfSetting.reserve(outputs.settings.size());
    for (const OutputSetting &setting : outputs.settings) {
        if (setting.name.isEmpty()) {
            if (!noDevice) {
                noDevice = addGroup(OutputFigures::Kind::NoDevice, {});
            }
            groupOfSetting.push_back(*noDevice);
            continue;
        }
        const auto known = byName.constFind(setting.name);
        const quint32 group =
            known != byName.cend() ? *known : addGroup(OutputFigures::Kind::Device, setting.name);
        byName.insert(setting.name, group);
        groupOfSetting.push_back(group);
    }
    // Added last and without condition, so no setting maps to it and its index can mean "no known
    // setting". No group is added after this point, so references into groups hold from here on.
    const quint32 unrecorded = addGroup(OutputFigures::Kind::Unrecorded, {});
    // An attempt past the end of outputs.of, or a setting index past the table, falls into the
    // unrecorded group.
    const auto groupAt = [&](std::size_t i) {
        const quint32 setting = i < outputs.of.size() ? outputs.of[i].setting : unrecordedOutput;
        return setting < groupOfSetting.size() ? groupOfSetting[setting] : unrecorded;
    };
    if (together) {
        // Most histories went through one device: then its figures are the period's, not
        // worked out a second time. Two devices are mostly told apart within a few lines.
        std::optional<quint32> only;
        // Looks for a second group among the attempts taken and stops at the first one found. When
        // no attempt is taken, only stays empty and nothing is given.
        for (std::size_t i = 0; i < attempts.size(); ++i) {
            if (!selection.takes(attempts[i])) {
                continue;
            }
            const quint32 group = groupAt(i);
            if (only && *only != group) {
                only.reset();
                break;
            }
            only = group;
        }
        if (only) {
            groups[*only].given = together;
        }
    }
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const Attempt &a = attempts[i];
        if (!selection.takes(a)) {
            continue;
        }
        const AttemptOutput output = i < outputs.of.size() ? outputs.of[i] : AttemptOutput();
        const quint32 group = groupAt(i);
        // The index into outputs.settings is in range here: groupAt() answers unrecorded for any
        // setting past the table, and no setting of the table has that group.
        groups[group].add(a, output,
                          group != unrecorded ? outputs.settings[output.setting].correctionMs
                                              : std::numeric_limits<float>::quiet_NaN());
    }
    // Each device's ranks are selected apart: on a long history, side by side.
    std::vector<std::future<OutputFigures>> finishing;
    for (OutputGroup &group : groups) {
        if (group.any) {
            // Each task touches its own group alone. A deferred one runs on this thread when get()
            // is called below; groups must stay as it is until then, since the tasks hold
            // references into it.
            finishing.push_back(
                std::async(attempts.size() > 100'000 ? std::launch::async : std::launch::deferred,
                           [&group] { return group.finish(); }));
        }
    }
    std::vector<OutputFigures> result;
    // Collected in the order of the groups, not in the order the threads end, so the result does
    // not depend on timing.
    for (std::future<OutputFigures> &finished : finishing) {
        result.push_back(finished.get());
    }
    // Kinds follow the order of the enumerators, then the latest used comes first. Devices last
    // used at the same millisecond keep the order in which the settings named them.
    std::stable_sort(result.begin(), result.end(),
                     [](const OutputFigures &a, const OutputFigures &b) {
                         if (a.kind != b.kind) {
                             return a.kind < b.kind;
                         }
                         return a.lastMs > b.lastMs;
                     });
    return result;
}

AttemptOutputs outputsOf(std::span<const AttemptEntry> entries)
{
    AttemptOutputs outputs;
    outputs.of.reserve(entries.size());
    for (const AttemptEntry &entry : entries) {
        // Without a device the columns are left empty: read back as a press without a device.
        const OutputSetting setting =
            entry.output
                ? OutputSetting{entry.output->key, static_cast<float>(entry.output->correctionMs)}
                : OutputSetting{};
        const auto known = std::find(outputs.settings.begin(), outputs.settings.end(), setting);
        // Taken before the push_back, which may invalidate the iterator. When nothing is found the
        // distance is the table's size, which is the index the new setting then gets.
        const auto at = static_cast<quint32>(known - outputs.settings.begin());
        if (known == outputs.settings.end()) {
            outputs.settings.push_back(setting);
        }
        // NaN marks an attempt without a device as having no reported delay, which
        // OutputGroup::add() passes over.
        outputs.of.push_back({entry.output ? static_cast<float>(entry.output->reportedDelayMs)
                                           : std::numeric_limits<float>::quiet_NaN(),
                              at});
    }
    return outputs;
}

QString outputLabel(const OutputFigures &output)
{
    switch (output.kind) {
    case OutputFigures::Kind::Device:
        return output.name;
    case OutputFigures::Kind::NoDevice:
        return QStringLiteral("Aucune sortie (appui avant le bip)");
    case OutputFigures::Kind::Unrecorded:
        break;
    }
    return QStringLiteral("Sortie inconnue (lignes anciennes)");
}

QString reportedDelayText(const OutputFigures &output, const QLocale &locale)
{
    return formatMs(output.reportedDelayMs, locale);
}

QString correctionText(const OutputFigures &output, const QLocale &locale)
{
    if (!output.correctionMs) {
        return QStringLiteral("—");
    }
    const QString now = formatMs(output.correctionMs, locale);
    const QString range = correctionRangeText(output, locale);
    return range.isEmpty() ? now : QStringLiteral("%1 (a changé : %2)").arg(now, range);
}

QString correctionRangeText(const OutputFigures &output, const QLocale &locale)
{
    if (!output.correctionChanged()) {
        return {};
    }
    // Two corrections a tenth apart still read as two.
    QString low = formatMs(output.lowestCorrectionMs, locale);
    QString high = formatMs(output.highestCorrectionMs, locale);
    // For 152.11 and 152.14 both texts are "152,1 ms", so they are written again as "152,110 ms"
    // and "152,140 ms". Both values are present here, since correctionChanged() asks for them.
    if (low == high) {
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        low = plain.toString(*output.lowestCorrectionMs, 'f', 3) + QStringLiteral(" ms");
        high = plain.toString(*output.highestCorrectionMs, 'f', 3) + QStringLiteral(" ms");
    }
    return QStringLiteral("de %1 à %2").arg(low, high);
}

} // namespace ubrin::history
