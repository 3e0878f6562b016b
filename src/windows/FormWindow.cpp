// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormWindow.h"

#include "AccessibleRole.h"
#include "MinimiseRefusal.h"
#include "Placement.h"
#include "WindowHints.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QWindow>

namespace ubrin {

FormWindow::FormWindow(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // Every secondary window is a dialog to a screen reader (a plain widget would be a filler,
    // whose texts Orca does not read when it opens). At every construction: the program parses
    // its command line under an application object of its own.
    installRoleFor<FormWindow>(QAccessible::Dialog);
    ensureAccessibleRole(*this, QAccessible::Dialog);
}

void FormWindow::setOwner(QWidget *owner)
{
    m_owner = owner;
    if (owner != nullptr) {
        refuseOwnerMinimise(*this, *owner->window());
    }
}

void FormWindow::tellOwner()
{
    // Set on every show: changing the window's flags (topmost) builds a new native window.
    QWindow *own = windowHandle();
    QWindow *ownerWindow = m_owner ? m_owner->window()->windowHandle() : nullptr;
    if (own != nullptr && ownerWindow != nullptr && own->transientParent() != ownerWindow) {
        own->setTransientParent(ownerWindow);
    }
}

void FormWindow::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        tellOwner();
        forbidMinimiseMaximise(*this);
        if (m_centres) {
            m_centres = false;
            centreOnOwner(*this, m_centreOn);
        }
    }
    QWidget::showEvent(event);
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    if (!acceptsClose()) {
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
    Q_EMIT unloaded();
}

void FormWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        undoMinimise(*this);
    }
}

void FormWindow::keyPressEvent(QKeyEvent *event)
{
    // The close steps of the window, as its close button takes them.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ubrin
