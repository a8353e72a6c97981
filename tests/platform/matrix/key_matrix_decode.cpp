// For scripts/terminal-matrix: decodes recorded key bytes as the programmer does, with the
// key strings of the terminfo entry of TERM and the grammar.
//
//   key_matrix_decode TERM transmit|normal < lines
//
// Each input line: the key's name, a tab, its bytes in hex separated by blanks (empty when
// the terminal sent nothing), a tab, the expected DOS codes ("0,72", "13"). Each output line:
// the name, the bytes, the codes decoded, and ok, WRONG or "not sent", tab-separated.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/terminal.h"

using namespace tavir;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: key_matrix_decode TERM transmit|normal < lines\n");
    return 2;
  }
  const auto keys = TerminfoKeyStrings(argv[1]);
  if (!keys) {
    std::fprintf(stderr, "key_matrix_decode: no terminfo entry %s\n", argv[1]);
    return 1;
  }
  const bool transmit = std::string(argv[2]) == "transmit";
  std::string line;
  while (std::getline(std::cin, line)) {
    std::vector<std::string> f;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) f.push_back(field);
    if (f.size() < 3) continue;
    std::string bytes;
    std::stringstream hex(f[1]);
    std::string h;
    while (hex >> h) bytes += static_cast<char>(std::stoi(h, nullptr, 16));
    // As the recordings write them: ESC, ^X, DEL and \xNN each a token, printable runs one.
    std::vector<std::string> tokens;
    bool inRun = false;
    for (unsigned char c : bytes) {
      char x[8];
      if (c >= 0x20 && c < 0x7f) {
        if (!inRun) tokens.emplace_back();
        tokens.back() += static_cast<char>(c);
        inRun = true;
        continue;
      }
      inRun = false;
      if (c == 0x1b)
        tokens.emplace_back("ESC");
      else if (c < 0x20)
        tokens.push_back(std::string("^") + static_cast<char>(c + 0x40));
      else if (c == 0x7f)
        tokens.emplace_back("DEL");
      else {
        std::snprintf(x, sizeof x, "\\x%02x", c);
        tokens.emplace_back(x);
      }
    }
    std::string shown;
    for (const std::string& t : tokens) shown += (shown.empty() ? "" : " ") + t;
    KeyDecoder d(*keys);
    d.SetKeypadTransmit(transmit);
    d.Feed(bytes);
    d.Expire();
    std::string codes;
    while (d.HasCode()) codes += (codes.empty() ? "" : ",") + std::to_string(d.TakeCode());
    if (codes.empty()) codes = "(none)";
    const char* verdict = bytes.empty() ? "not sent" : codes == f[2] ? "ok" : "WRONG";
    std::printf("%s\t%s\t%s\t%s\t%s\n", f[0].c_str(), bytes.empty() ? "(nothing)" : shown.c_str(),
                codes.c_str(), f[2].c_str(), verdict);
  }
  return 0;
}
