// update: converts a channel file of the older format into the current format.
#include <iostream>
#include <string>
#include <vector>

#include "update/updater.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const int code = tavir::RunUpdate(arguments, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
