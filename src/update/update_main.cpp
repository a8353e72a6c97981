// update: converts a channel file of the older format into the current format.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "update/updater.h"

int main(int argc, char** argv) {
  // A write past a file-size limit fails (and is reported) instead of killing the program
  // half way through the new file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const int code = tavir::RunUpdate(arguments, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
