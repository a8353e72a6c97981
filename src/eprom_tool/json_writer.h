// One JSON object per command for scripts (--json), on one line: built by nlohmann-json as
// the calls come and written whole when the outermost object or array ends (a writer left
// with an open object writes nothing). Members keep the order they are given in.
// Strings are UTF-8: text that is valid UTF-8 is kept as it is, and every other byte (a
// character of the EPROM's code page, a stray byte in a file name) stands for the character
// of the same number, U+0080 to U+00FF. Control characters, quotes and backslashes are
// escaped, so any byte of a name or text gives valid JSON.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavir::tool {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out);
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void BeginObject();
  void EndObject();  // a newline after the outermost object
  void BeginArray();
  void EndArray();
  // The name of the next member of an object.
  JsonWriter& Key(std::string_view name);

  void String(std::string_view text);
  void Number(long long value);
  void Bool(bool value);
  void Null();
  // A value already in JSON form (a number with a fraction), as the library writes it again
  // ("0.50" is 0.5).
  void Raw(std::string_view json);

  // Key and value in one go.
  void Member(std::string_view name, std::string_view text) { Key(name).String(text); }
  void Member(std::string_view name, const char* text) { Key(name).String(text); }
  void Member(std::string_view name, const std::string& text) { Key(name).String(text); }
  void Member(std::string_view name, long long value) { Key(name).Number(value); }
  void Member(std::string_view name, int value) { Key(name).Number(value); }
  void Member(std::string_view name, unsigned value) { Key(name).Number(value); }
  void Member(std::string_view name, long value) { Key(name).Number(value); }
  void Member(std::string_view name, unsigned long value) {
    Key(name).Number(static_cast<long long>(value));
  }
  void Member(std::string_view name, bool value) { Key(name).Bool(value); }

 private:
  struct Building;

  std::ostream& out_;
  std::unique_ptr<Building> building_;
};

// The JSON string literal of text, quotes included.
std::string JsonString(std::string_view text);

}  // namespace tavir::tool
