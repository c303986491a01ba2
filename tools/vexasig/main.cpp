/*
 * Passes the arguments after the program name to RunVexasig and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/vexasig/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vexa::vexasig::RunVexasig(args, std::cout, std::cerr);
}
