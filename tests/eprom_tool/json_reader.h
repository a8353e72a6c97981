// A strict reader of one JSON text (RFC 8259) for the tests: objects, arrays, strings with
// their escapes (surrogate pairs included), numbers, true, false and null. It refuses what a
// strict parser refuses: a control character or invalid UTF-8 in a string, a bad escape, a
// trailing comma, a duplicated member name, anything after the value but blanks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavir::tool::testing {

struct JsonValue {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's characters in UTF-8
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member of an object; throws when there is none.
  const JsonValue& operator[](const std::string& name) const {
    if (kind != Object) throw std::runtime_error("not an object, looking for " + name);
    const auto it = members.find(name);
    if (it == members.end()) throw std::runtime_error("no member " + name);
    return it->second;
  }
  const JsonValue& operator[](size_t i) const {
    if (kind != Array || i >= items.size()) throw std::runtime_error("no item");
    return items[i];
  }
  bool Has(const std::string& name) const { return kind == Object && members.count(name) != 0; }
};

class JsonReader {
 public:
  // The value of text; throws std::runtime_error naming the offset of a fault.
  static JsonValue Parse(const std::string& text) {
    JsonReader r(text);
    r.Blanks();
    JsonValue v = r.Value(0);
    r.Blanks();
    if (r.at_ != text.size()) r.Fail("text after the value");
    return v;
  }

 private:
  explicit JsonReader(const std::string& text) : s_(text) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON offset " + std::to_string(at_) + ": " + what);
  }
  bool AtEnd() const { return at_ >= s_.size(); }
  unsigned char Peek() const { return AtEnd() ? 0 : static_cast<unsigned char>(s_[at_]); }
  void Expect(char c) {
    if (Peek() != static_cast<unsigned char>(c)) Fail(std::string("expected ") + c);
    ++at_;
  }
  void Blanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
  }
  void Word(const char* w) {
    for (const char* p = w; *p; ++p) Expect(*p);
  }

  JsonValue Value(int depth) {
    if (depth > 64) Fail("too deep");
    JsonValue v;
    const unsigned char c = Peek();
    if (c == '{') {
      v.kind = JsonValue::Object;
      ++at_;
      Blanks();
      if (Peek() == '}') {
        ++at_;
        return v;
      }
      for (;;) {
        Blanks();
        if (Peek() != '"') Fail("expected a member name");
        std::string name = StringText();
        Blanks();
        Expect(':');
        Blanks();
        if (!v.members.emplace(name, Value(depth + 1)).second) Fail("member " + name + " twice");
        Blanks();
        if (Peek() == ',') {
          ++at_;
          continue;
        }
        Expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = JsonValue::Array;
      ++at_;
      Blanks();
      if (Peek() == ']') {
        ++at_;
        return v;
      }
      for (;;) {
        Blanks();
        v.items.push_back(Value(depth + 1));
        Blanks();
        if (Peek() == ',') {
          ++at_;
          continue;
        }
        Expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = JsonValue::String;
      v.text = StringText();
      return v;
    }
    if (c == 't' || c == 'f') {
      v.kind = JsonValue::Bool;
      v.boolean = c == 't';
      Word(c == 't' ? "true" : "false");
      return v;
    }
    if (c == 'n') {
      Word("null");
      return v;
    }
    v.kind = JsonValue::Number;
    v.number = NumberValue();
    return v;
  }

  double NumberValue() {
    const size_t start = at_;
    if (Peek() == '-') ++at_;
    if (Peek() == '0') {
      ++at_;
    } else if (Peek() >= '1' && Peek() <= '9') {
      while (Peek() >= '0' && Peek() <= '9') ++at_;
    } else {
      Fail("not a value");
    }
    if (Peek() == '.') {
      ++at_;
      if (!(Peek() >= '0' && Peek() <= '9')) Fail("no digit after the point");
      while (Peek() >= '0' && Peek() <= '9') ++at_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!(Peek() >= '0' && Peek() <= '9')) Fail("no digit in the exponent");
      while (Peek() >= '0' && Peek() <= '9') ++at_;
    }
    return std::stod(s_.substr(start, at_ - start));
  }

  unsigned Hex4() {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = Peek();
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) Fail("bad \\u escape");
      v = v * 16 + static_cast<unsigned>(d);
      ++at_;
    }
    return v;
  }

  static void Append(std::string& out, unsigned code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | code >> 6));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | code >> 12));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | code >> 18));
      out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // One UTF-8 character, checked: shortest form, no surrogates, at most U+10FFFF.
  void Utf8(std::string& out) {
    const unsigned char c = Peek();
    int n = c >= 0xC2 && c <= 0xDF   ? 2
            : c >= 0xE0 && c <= 0xEF ? 3
            : c >= 0xF0 && c <= 0xF4 ? 4
                                     : 0;
    if (n == 0) Fail("invalid UTF-8");
    if (at_ + n > s_.size()) Fail("cut UTF-8");
    unsigned code = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (int k = 1; k < n; ++k) {
      const unsigned char b = static_cast<unsigned char>(s_[at_ + k]);
      if ((b & 0xC0) != 0x80) Fail("invalid UTF-8");
      code = code << 6 | (b & 0x3F);
    }
    if ((n == 3 && code < 0x800) || (n == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
      Fail("invalid UTF-8");
    out.append(s_, at_, n);
    at_ += n;
  }

  std::string StringText() {
    Expect('"');
    std::string out;
    for (;;) {
      if (AtEnd()) Fail("string not closed");
      const unsigned char c = Peek();
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c < 0x20) Fail("control character in a string");
      if (c >= 0x80) {
        Utf8(out);
        continue;
      }
      ++at_;
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        continue;
      }
      const unsigned char e = Peek();
      ++at_;
      switch (e) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          unsigned code = Hex4();
          if (code >= 0xD800 && code <= 0xDBFF) {
            Expect('\\');
            Expect('u');
            const unsigned low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            Fail("lone surrogate");
          }
          Append(out, code);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace tavir::tool::testing
