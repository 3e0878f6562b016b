// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace ubrin {

/// Qt's own texts in French (the file dialog, the text boxes' menus, --help's headings), from the
/// catalogue the system installs, in the application object of the moment; without the catalogue
/// they stay as Qt writes them.
void speakFrench();

/// --help, --version and --stats (with --periode) answer on the terminal, with no display
/// needed; nothing else on the command line changes how the program runs. Returns the exit
/// status when it answered.
std::optional<int> answerCommandLine(int argc, char *argv[]);

} // namespace ubrin
