// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace ubrin {

/// What the reaction test needs from the records: the table's fifth-best time, its reload at
/// every return to idle, and the name dialog.
class RecordsAccess
{
public:
    virtual ~RecordsAccess() = default;
    /// Loaded time of rank 5 in seconds, or nothing while the cell is empty.
    virtual std::optional<double> rank5LoadedTime() const = 0;
    /// Re-reads the records file into the table and refreshes the shown texts.
    virtual void load_Record() = 0;
    /// Whether the record entry dialog is shown. Loads it hidden when it is not loaded.
    virtual bool isRecordDialogVisible() = 0;
    /// Disables the main window and shows the record entry dialog for delaiRecord; returns at
    /// once.
    virtual void App_FormInRecor(double delaiRecord) = 0;
};

} // namespace ubrin
