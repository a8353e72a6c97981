// update: converts a channel file of the older format into the current format.
#include <cstdio>

int main(int argc, char**) {
  if (argc != 2) {
    std::fputs("usage: update OLDFILE[.iso]\n", stderr);
    return 2;
  }
  std::fputs("update: not yet available in this build\n", stderr);
  return 1;
}
