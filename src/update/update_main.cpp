// update: converts a channel file of the older format into the current format.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "update/updater.h"

namespace {

const char kUsage[] =
    "usage: update OLDFILE[.iso]\n"
    "       update --help | --version\n"
    "\n"
    "  OLDFILE  channel file of the older format, with or without its extension .iso\n"
    "           (the name is found whatever its case)\n"
    "\n"
    "Converts OLDFILE.iso into OLDFILE.40, the channel file of the 7340, and renames its\n"
    "configuration file OLDFILE.GLO to OLDFILE.GL0, the companion of the new file. Run it\n"
    "in the channel-file directory. An existing OLDFILE.40 is replaced once the new file\n"
    "is written whole; after a failure it stays as it was.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("update %s\n", tavir::VersionText().substr(0, 4).c_str());
      return 0;
    }
    arguments.emplace_back(argv[i]);
  }
  // A write past a file-size limit fails (and is reported) instead of killing the program
  // half way through the new file.
  std::signal(SIGXFSZ, SIG_IGN);
  const int code = tavir::RunUpdate(arguments, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
