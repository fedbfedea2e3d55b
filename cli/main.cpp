// orvanta-cli: the window's operations without the window, for batch work.
#include <string>
#include <vector>

#include "CommandRunner.h"

int main(int argc, char** argv) { return run_command_line(std::vector<std::string>(argv + 1, argv + argc)); }
