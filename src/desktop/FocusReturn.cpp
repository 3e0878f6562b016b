// SPDX-License-Identifier: GPL-3.0-or-later
#include "FocusReturn.h"

#include "WindowActivation.h"
#include "X11Atoms.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ubrin {

namespace {

// Follows every focus change in the application, remembering the last window other than the main
// one and handing the keyboard on when it lands on a blocked main window.
class FocusReturn final : public QObject
{
public:
    explicit FocusReturn(QWidget &mainWindow) : QObject(&mainWindow), m_main(&mainWindow)
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FocusReturn::focusMoved);
    }

private:
    void focusMoved(QWindow *now)
    {
        // Null means no window of the application has focus; the remembered window is kept for
        // when it returns.
        if (m_main.isNull() || now == nullptr) {
            return;
        }
        if (now != m_main->windowHandle()) {
            if (QWidget *other = widgetFor(now)) {
                m_lastElsewhere = other;
            }
            return;
        }
        QWidget *target = QApplication::activeModalWidget();
        // Qt reports only modal windows as active modal, so a main window disabled by hand falls
        // back on the last window focused elsewhere.
        if (target == nullptr && !m_main->isEnabled()) {
            target = m_lastElsewhere.data();
        }
        if (target == nullptr || target == m_main || !target->isVisible()) {
            return;
        }
        // Runs once the focus change is over; the target may be hidden by then, so it is checked
        // again.
        QTimer::singleShot(0, target, [target = QPointer<QWidget>(target)] {
            if (!target.isNull() && target->isVisible()) {
                target->raise();
                activateAtServerTime(*target);
            }
        });
    }

    QPointer<QWidget> m_main;
    QPointer<QWidget> m_lastElsewhere;
};

} // namespace

void returnFocusFromDisabled(QWidget &mainWindow)
{
    new FocusReturn(mainWindow);
}

} // namespace ubrin
