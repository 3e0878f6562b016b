// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>

namespace ubrin {

/// The choice of the longest random wait in the Option menu, with the item "Réduire fenêtre".
/// Nothing is saved: every start begins at 12 seconds, "Rapide", "Réduire fenêtre" checked and
/// disabled.
class WaitRangeOptions
{
public:
    enum class Range
    {
        Seconds12,
        Minutes5,
        Hour1,
        Hours6
    };

    void option12s_Click() { choose(Range::Seconds12); }
    void option5mn_Click() { choose(Range::Minutes5); }
    void option1h_Click() { choose(Range::Hour1); }
    void option6h_Click() { choose(Range::Hours6); }
    /// Toggles the check mark of "Réduire fenêtre"; only reachable while it is enabled.
    void optionredui_Click() { m_reduceChecked = !m_reduceChecked; }

    bool isChecked(Range range) const { return m_checked[index(range)]; }
    bool isReduceEnabled() const { return m_reduceEnabled; }
    bool isReduceChecked() const { return m_reduceChecked; }

    /// TempHasard, in seconds.
    int tempHasard() const { return m_tempHasard; }
    /// mode_test: "Rapide" or "Réelle".
    QString modeTest() const { return m_modeTest; }
    /// Start-up sets TempHasard and mode_test; the menu's marks come from its design state.
    void setStartValues();

    static int secondsOf(Range range);
    static QString modeOf(Range range);

private:
    static constexpr std::size_t index(Range range) { return static_cast<std::size_t>(range); }
    void choose(Range range);

    std::array<bool, 4> m_checked{true, false, false, false};
    bool m_reduceEnabled = false;
    bool m_reduceChecked = true;
    int m_tempHasard = 0;
    QString m_modeTest;
};

} // namespace ubrin
