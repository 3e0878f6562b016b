// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace ubrin {

/// "MS Sans Serif" at the given size. The layouts are measured for its narrow letters: where it
/// is missing, a stand-in (Liberation Sans, Arial, or the desktop's sans serif) is narrowed to
/// about its widths, so that captions fit their boxes: a wider stand-in such as DejaVu Sans is
/// narrowed more, by how much wider its letters are than Arial's.
QFont msSansSerif(double points);

/// The windows' own font, "MS Sans Serif" 8.25 points: every window and dialog is laid out in it.
inline QFont windowFont()
{
    return msSansSerif(8.25);
}

/// "MS Serif" at the given size, or a stand-in of about the same widths (Liberation Serif,
/// Times New Roman, or the desktop's serif).
QFont msSerif(double points);

} // namespace ubrin
