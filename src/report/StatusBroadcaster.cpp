/*
 * Prints plain lines to standard output, flushing after each one.
 */
#include "report/StatusBroadcaster.h"

#include <iostream>

void StatusBroadcaster::print_line(const std::string& line) { std::cout << line << std::endl; }
