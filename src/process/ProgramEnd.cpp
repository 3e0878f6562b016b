// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramEnd.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace ubrin {

namespace {
// Never destroyed: the steps may run from an exit handler, after static destructors.
std::vector<std::function<void()>> &endSteps()
{
    static auto *steps = new std::vector<std::function<void()>>;
    return *steps;
}
std::function<void(int)> &exitFunction()
{
    static std::function<void(int)> function;
    return function;
}
} // namespace

void atProgramEnd(std::function<void()> step)
{
    endSteps().push_back(std::move(step));
}

void runProgramEndSteps()
{
    // The display's reader thread may end the program while the user-interface thread does:
    // the second caller waits for the steps to finish, then finds none left.
    static std::mutex running;
    const std::lock_guard lock(running);
    auto steps = std::move(endSteps());
    endSteps().clear();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        (*it)();
    }
}

void endProgramNow(int status)
{
    runProgramEndSteps();
    std::fflush(nullptr);
    if (exitFunction()) {
        exitFunction()(status);
    }
    std::_Exit(status);
}

void setProgramExitForTesting(std::function<void(int)> function)
{
    exitFunction() = std::move(function);
}

} // namespace ubrin
