// Program entry: a later start hands its files to the running player and ends;
// the first start builds the windows and plays the files named on its command line.
#include "shell/program.h"

int main(int argc, char** argv) { return varlo::shell::runProgram(argc, argv); }
