// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramParts.h"

// Runs the program with its default parts; runProgram never returns.
int main(int argc, char *argv[])
{
    ubrin::runProgram(argc, argv);
}
