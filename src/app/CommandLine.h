// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace ubrin {

/// Qt's own texts in French (the file dialog, the text boxes' menus, --help's headings), from the
/// catalogue the system installs, in the application object of the moment; without the catalogue
/// they stay as Qt writes them.
void speakFrench();

/// --help, --version and --stats (with --periode) answer on the terminal, with no display
/// needed; an option the program does not know, or one without the option it needs, is refused
/// there too (status 2), before anything starts. The toolkit's own options (-platform, -style…)
/// pass on to it. Returns the exit status when it answered.
std::optional<int> answerCommandLine(int argc, char *argv[]);

} // namespace ubrin
