// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBox.h"

#include "MinimiseRefusal.h"
#include "Placement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QShowEvent>

namespace ubrin {

namespace {
/// Centred on its owner's frame like every other secondary window, once its size is known:
/// the toolkit would centre it by its client area, the height of a title bar too high.
class CentredMessageBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        // The box takes its size here; it is not on the screen yet.
        QMessageBox::showEvent(event);
        if (!event->spontaneous()) {
            centreOnOwner(*this, parentWidget() != nullptr ? parentWidget()->window() : nullptr);
        }
    }
};

std::function<void(const QString &)> &testHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}
} // namespace

int messageBoxMinimumWidth(const QString &title)
{
    // Title bars use a bold face of about the window's size; next to the title sit the window
    // manager's icon and up to three buttons.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    constexpr int titleBarExtras = 4 * 24;
    return QFontMetrics(titleFont).horizontalAdvance(title) * 5 / 4 + titleBarExtras;
}

void MsgBox(const QString &text, QWidget *parent)
{
    if (testHandler()) {
        testHandler()(text);
        return;
    }
    CentredMessageBox box(QMessageBox::NoIcon, QString::fromUtf16(applicationTitle), text,
                          QMessageBox::Ok, parent ? parent : QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MsgBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    refuseMinimise(box);
    // No icon anywhere: some styles decorate the OK button with one.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    // A message box is as wide as its text needs: a short text would leave no room for the
    // title, which a window manager then cuts or leaves out. The box's layout grows to a spacer
    // across its columns.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        grid->addItem(new QSpacerItem(messageBoxMinimumWidth(box.windowTitle()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // The window manager may give the keyboard to any window once the box is gone, a disabled
    // one included, where every key is lost: it goes back to the window the box belongs to.
    const QPointer<QWidget> owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    box.exec();
    if (owner && owner->isVisible() && owner->isEnabled() && !owner->isMinimized()) {
        owner->activateWindow();
    }
}

void setMessageBoxHandlerForTesting(std::function<void(const QString &)> handler)
{
    testHandler() = std::move(handler);
}

} // namespace ubrin
