#include "FormWindow.h"

#include <QCloseEvent>

namespace ubrin {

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
