// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace ubrin {

// The classic system colours that the layouts name, taken from the desktop's palette where it
// has a matching role.

/// COLOR_WINDOW: the background of text boxes.
inline QColor colorWindow()
{
    return QGuiApplication::palette().color(QPalette::Base);
}

/// COLOR_INFOBK: the tooltip background.
inline QColor colorInfoBk()
{
    return QGuiApplication::palette().color(QPalette::ToolTipBase);
}

/// COLOR_INACTIVECAPTION: the palette has no title bar roles, so the classic value.
inline QColor colorInactiveCaption()
{
    return QColor(128, 128, 128);
}

/// COLOR_WINDOWFRAME, the colour of single-line borders: no palette role, so the classic black.
inline QColor colorWindowFrame()
{
    return QColor(0, 0, 0);
}

} // namespace ubrin
