#include "FormWindow.h"

#include "Placement.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace ubrin {

void FormWindow::showEvent(QShowEvent *event)
{
    if (m_centres && !event->spontaneous()) {
        m_centres = false;
        centreOnOwner(*this, m_centreOn);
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

} // namespace ubrin
