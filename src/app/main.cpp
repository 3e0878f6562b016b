#include "ProgramParts.h"

int main(int argc, char *argv[])
{
    ubrin::runProgram(argc, argv);
}
