#include "eprom_tool/json_writer.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace tavir::tool {
namespace {

using Json = nlohmann::ordered_json;

// The length of the valid UTF-8 sequence at text[i] (shortest form, no surrogates, at most
// U+10FFFF), or 0 when the byte there starts none.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  size_t n = 0;
  unsigned lowest = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    lowest = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  unsigned code = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// The text as UTF-8: valid sequences kept, every other byte the character of its number.
std::string AsUtf8(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      s.push_back(static_cast<char>(c));
      ++i;
    } else if (const size_t n = Utf8Length(text, i)) {
      s.append(text.substr(i, n));
      i += n;
    } else {
      s.push_back(static_cast<char>(0xC0 | c >> 6));
      s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      ++i;
    }
  }
  return s;
}

// The library's text of a value, with DEL escaped as well: a 7F byte stands only inside a
// string, and a terminal showing the JSON takes it as a key.
std::string Dump(const Json& value) {
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::strict);
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == '\x7F') {
      s += "\\u007f";
    } else {
      s.push_back(c);
    }
  }
  return s;
}

}  // namespace

// The value being built: the containers still open, outermost first, each with the name it
// gets in its parent object.
struct JsonWriter::Building {
  struct Open {
    Json value;
    std::string key;
  };
  std::vector<Open> open;
  std::string key;  // the name of the next member of the innermost object
  bool haveKey = false;

  // Puts a finished value into the innermost container, or writes it when it is the whole.
  void Add(Json value, std::ostream& out) {
    if (open.empty()) {
      out << Dump(value);
      if (value.is_structured()) out << '\n';
      return;
    }
    Json& into = open.back().value;
    if (into.is_object()) {
      into[haveKey ? key : std::string()] = std::move(value);
      haveKey = false;
    } else {
      into.push_back(std::move(value));
    }
  }
  void Begin(Json empty) {
    open.push_back({std::move(empty), haveKey ? std::move(key) : std::string()});
    haveKey = false;
  }
  void End(std::ostream& out) {
    if (open.empty()) return;
    Open done = std::move(open.back());
    open.pop_back();
    key = std::move(done.key);
    haveKey = !open.empty() && open.back().value.is_object();
    Add(std::move(done.value), out);
  }
};

JsonWriter::JsonWriter(std::ostream& out) : out_(out), building_(std::make_unique<Building>()) {}
JsonWriter::~JsonWriter() = default;

std::string JsonString(std::string_view text) {
  return Dump(Json(AsUtf8(text)));
}

void JsonWriter::BeginObject() {
  building_->Begin(Json::object());
}

void JsonWriter::EndObject() {
  building_->End(out_);
}

void JsonWriter::BeginArray() {
  building_->Begin(Json::array());
}

void JsonWriter::EndArray() {
  building_->End(out_);
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  building_->key = AsUtf8(name);
  building_->haveKey = true;
  return *this;
}

void JsonWriter::String(std::string_view text) {
  building_->Add(Json(AsUtf8(text)), out_);
}

void JsonWriter::Number(long long value) {
  building_->Add(Json(value), out_);
}

void JsonWriter::Bool(bool value) {
  building_->Add(Json(value), out_);
}

void JsonWriter::Raw(std::string_view json) {
  building_->Add(Json::parse(json), out_);
}

void JsonWriter::Null() {
  building_->Add(Json(nullptr), out_);
}

}  // namespace tavir::tool
