// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ubrin {

enum class AppPointer
{
    Default,
    Hourglass
};

/// The pointer over all of the program's windows. Unlike the toolkit's override stack, this is a
/// state: setting the hourglass twice and the default once leaves the default.
void setAppPointer(AppPointer pointer);

} // namespace ubrin
