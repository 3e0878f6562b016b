// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormInRecor.h"

#include "MessageBox.h"
#include "ProgramIcon.h"
#include "RecordsLineFormat.h"
#include "SetWindowPos.h"
#include "Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace ubrin {

namespace {

/// Refuses, as it is typed or pasted, any text that the records file cannot carry as a name, the
/// way the box refuses a 13th character: the edit does not happen, and nothing is changed.
class RecordNameValidator final : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // The empty name is acceptable here: OK answers it with its own message.
        return canStoreRecordName(input) ? Acceptable : Invalid;
    }
};

} // namespace

FormInRecor::FormInRecor(QWidget *mainWindow, ConfirmName confirmName)
    : FormWindow(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_mainWindow(mainWindow), m_confirmName(std::move(confirmName))
{
    // No parent: disabling the main window must not disable the dialog with it.
    setOwner(mainWindow);
    setObjectName(QStringLiteral("FormInRecor"));
    setWindowTitle(QString::fromUtf16(caption));
    setWindowIcon(blankIcon());
    setFixedSize(twips(1950), twips(1230));

    m_label1 = new QLabel(QStringLiteral("Entrée votre Nom :"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(twipsRect(240, 120, 1335, 255));

    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twipsRect(120, 360, 1695, 285));
    m_text1->setAlignment(Qt::AlignCenter);
    m_text1->setMaxLength(maxRecordNameLength);
    m_text1->setValidator(new RecordNameValidator(m_text1));
    // The label names the box for a screen reader.
    m_label1->setBuddy(m_text1);

    m_command1 = new QPushButton(QStringLiteral("OK"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(twipsRect(600, 840, 855, 255));
    m_command1->setDefault(true);

    setTabOrder(m_text1, m_command1);
    m_text1->setFocus();
    connect(m_command1, &QPushButton::clicked, this, &FormInRecor::Command1_Click);
}

void FormInRecor::Form_Load()
{
    makeTopmost(this);
    if (m_mainWindow) {
        const QPoint mainCorner = m_mainWindow->frameGeometry().topLeft();
        move(mainCorner.x() + twips(1200), mainCorner.y() + twips(400));
    }
}

void FormInRecor::Command1_Click()
{
    if (m_text1->text().isEmpty()) {
        MsgBox(QString::fromUtf16(emptyNameMessage), this);
        // Back to the name box, so that the next keys type the name.
        m_text1->setFocus();
        return;
    }
    if (m_confirmName) {
        m_confirmName(m_text1->text());
    }
}

void FormInRecor::keyPressEvent(QKeyEvent *event)
{
    // The name box lets Enter through to us; the OK button takes it itself as the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Command1_Click();
        return;
    }
    FormWindow::keyPressEvent(event);
}

} // namespace ubrin

#include "FormInRecor.moc"
