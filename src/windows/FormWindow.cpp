#include "FormWindow.h"

#include "MinimiseRefusal.h"
#include "Placement.h"
#include "WindowHints.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QWindow>

namespace ubrin {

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

} // namespace ubrin
