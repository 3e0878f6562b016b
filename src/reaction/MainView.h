// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <QString>

#include <optional>

namespace ubrin {

/// The operations of the main window that the reaction test drives.
class MainView
{
public:
    virtual ~MainView() = default;

    virtual void setStartCaption(const QString &caption) = 0;
    virtual void setStartEnabled(bool enabled) = 0;
    virtual bool isStartEnabled() const = 0;

    /// Caption of the time display.
    virtual void setTimeCaption(const QString &caption) = 0;
    /// Font size of the time display, in points.
    virtual void setTimeFontSize(int points) = 0;

    /// Records, Statistiques, "?" and Option menus, switched together in that order.
    virtual void setTopMenusEnabled(bool enabled) = 0;
    virtual bool isRecordsMenuEnabled() const = 0;

    /// State of the Option menu item "Réduire fenêtre".
    virtual bool isReduceItemEnabled() const = 0;
    virtual bool isReduceItemChecked() const = 0;

    virtual void minimizeWindow() = 0;
    /// Back to the normal state: restores a minimised window, leaves a normal one alone.
    virtual void restoreWindow() = 0;

    /// Application-wide pointer: the hourglass, or the default arrow.
    virtual void setHourglass(bool hourglass) = 0;

    /// Modal message with one OK button; returns when it is dismissed.
    virtual void showMessage(const QString &text) = 0;

    virtual void startTimeoutTimer() = 0;
    virtual void stopTimeoutTimer() = 0;
    virtual void startDebounceTimer() = 0;
    virtual void stopDebounceTimer() = 0;

    /// Dispatches every pending event, nested handlers included. With wakeAt, first waits until
    /// an event arrives or wakeAt is reached, whichever comes first.
    virtual void letEventsRun(std::optional<TimePoint> wakeAt) = 0;

    /// Shows the help text in the records and help window.
    virtual void aff_aide() = 0;
};

} // namespace ubrin
