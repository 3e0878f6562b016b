/*
 * Keeps a list of closing steps and, when asked to end, runs them in reverse order before leaving
 * through the exit replacement or std::_Exit.
 */
#include "ProgramEnd.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ubrin {

namespace {
std::vector<std::function<void()>> &endSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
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

void endProgramNow(int status)
{
    // The list is emptied before the steps run, so one that registers another cannot disturb this
    // loop.
    auto steps = std::move(endSteps());
    endSteps().clear();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        (*it)();
    }
    // std::_Exit need not flush stdio buffers, so pending output is written here.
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
