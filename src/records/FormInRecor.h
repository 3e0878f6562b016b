// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormWindow.h"

#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ubrin {

/// The record entry dialog: asks for the name that goes with a new best time. An always-on-top
/// tool window without a close button; only OK with a name leaves it, or, once a save has failed,
/// the window manager's close, which gives the record up.
class FormInRecor final : public FormWindow
{
    Q_OBJECT
public:
    /// Receives a name that is not empty when OK is pressed.
    using ConfirmName = std::function<void(const QString &name)>;

    static constexpr const char16_t *caption = u"   Ubrin Test   RECORD!";
    static constexpr const char16_t *emptyNameMessage = u"Un charactere minimum SVP";

    /// mainWindow is where the dialog places itself when it is loaded.
    FormInRecor(QWidget *mainWindow, ConfirmName confirmName);

    /// Topmost, then placed 400 twips below and 1200 twips right of the main window's corner.
    void Form_Load() override;
    /// OK: an empty name gets its message; any other goes to the confirm function.
    void Command1_Click();
    /// After a save that failed: the window manager's close gives the record up.
    void allowGivingUp() { m_givingUpAllowed = true; }

protected:
    /// Only OK leaves the dialog, until a save has failed.
    bool acceptsClose() override { return m_givingUpAllowed; }
    /// Enter anywhere in the dialog presses OK, as in a dialog with a default button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<QWidget> m_mainWindow;
    ConfirmName m_confirmName;
    QLabel *m_label1 = nullptr;
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_command1 = nullptr;
    bool m_givingUpAllowed = false;
};

} // namespace ubrin
