// tenseki-cli: see tools/cli.h and docs/cli.md.
#include <iostream>

#include "tools/cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return tenseki::cli::RunCli(args, std::cout, std::cerr);
}
