/*
 * Shows a plain text box with an OK button and blocks until it is closed, unless a test handler is
 * set, which then receives the text instead.
 */
#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace ubrin {

namespace {
std::function<void(const QString &)> &testHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}
} // namespace

void MsgBox(const QString &text, QWidget *parent)
{
    if (testHandler()) {
        testHandler()(text);
        return;
    }
    // Without a parent the active window serves as one; that may be null too, leaving the box
    // without an owner.
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf16(applicationTitle), text,
                    QMessageBox::Ok, parent ? parent : QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MsgBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // No icon anywhere: some styles decorate the OK button with one.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}

void setMessageBoxHandlerForTesting(std::function<void(const QString &)> handler)
{
    testHandler() = std::move(handler);
}

} // namespace ubrin
