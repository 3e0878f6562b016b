// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordEntry.h"

#include "MessageBox.h"
#include "SpokenOutcome.h"

#include <QWidget>

namespace ubrin {

RecordEntry::RecordEntry(Setup setup)
    : m_mainWindow(setup.mainWindow), m_modeTest(std::move(setup.modeTest)),
      m_today(std::move(setup.today)),
      m_file(std::move(setup.filePath), std::move(setup.showTexts)), m_dialog([this] {
          return new FormInRecor(m_mainWindow.data(),
                                 [this](const QString &name) { confirmName(name); });
      })
{
}

std::optional<double> RecordEntry::rank5LoadedTime() const
{
    return m_file.table().rank(RecordTable::rankCount).loadedTime;
}

void RecordEntry::load_Record()
{
    m_file.load_Record();
}

bool RecordEntry::isRecordDialogVisible()
{
    return m_dialog.get().isVisible();
}

void RecordEntry::App_FormInRecor(double delaiRecord)
{
    m_delaiRecord = delaiRecord;
    if (m_mainWindow) {
        m_mainWindow->setEnabled(false);
    }
    // What the dialog is for, said by a screen reader as it opens.
    m_dialog.get().setAccessibleDescription(spokenRecord(
        delaiRecord, m_file.table().insertionRank(delaiRecord).value_or(RecordTable::rankCount),
        RecordTable::rankCount));
    FormInRecor &dialog = m_dialog.show();
    // The main window is disabled: the name box must have the keyboard.
    dialog.activateWindow();
}

void RecordEntry::record_Valeur()
{
    m_file.record_Valeur();
}

void RecordEntry::confirmName(const QString &name)
{
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
        m_mainWindow->show();
    }
    const NewRecord entry{m_delaiRecord, name, m_today ? m_today() : QDate::currentDate(),
                          m_modeTest ? m_modeTest() : QString()};
    const SaveOutcome outcome = m_file.sov_record(entry);
    if (outcome.ok()) {
        m_dialog.unload();
        if (const QString notice = saveNoticeMessage(outcome); !notice.isEmpty()) {
            MsgBox(notice, m_mainWindow.data());
        }
        return;
    }
    // The time is still pending: the dialog keeps its name, so that OK can try again once the
    // cause is fixed, and its close now gives the record up. The main window stays enabled, so
    // that closing it still ends the program: a save that keeps failing never keeps anyone in.
    if (FormInRecor *dialog = m_dialog.loaded()) {
        dialog->allowGivingUp();
    }
    MsgBox(saveFailureMessage(outcome), m_dialog.loaded());
}

} // namespace ubrin
