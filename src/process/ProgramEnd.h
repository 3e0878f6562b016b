// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace ubrin {

/// Registers what must happen before the program ends at once (releasing the single-instance
/// lock); later registrations run first.
void atProgramEnd(std::function<void()> step);

/// Runs the registered steps once, later registrations first; a second call finds none left.
/// For an end that does not come through endProgramNow (the toolkit calling exit()).
void runProgramEndSteps();

/// Ends the program at once, from any handler: the registered steps run, then the process
/// leaves without unwinding, so no interrupted handler resumes and no close handler runs.
[[noreturn]] void endProgramNow(int status = 0);

/// Tests replace the final exit; the replacement must not return.
void setProgramExitForTesting(std::function<void(int)> exitFunction);

} // namespace ubrin
