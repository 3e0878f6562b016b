// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up lane's baseline: a bare Qt Widgets window with one button, mapped the way the
// program maps its own, so that the program's start-up reads against what Qt itself costs on
// the same desktop in the same run.
//
//   ubrin-bench-bare-window

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ubrin Test"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QPushButton(QStringLiteral("Start"), &window));
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.show();
    return app.exec();
}
