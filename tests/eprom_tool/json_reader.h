// The tests read the JSON they are given with nlohmann-json's strict parser (RFC 8259: no
// control character or invalid UTF-8 in a string, no bad escape or lone surrogate, no
// trailing comma, nothing after the value but blanks), refusing a member name given twice
// as well, and see the value through the small JsonValue below.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <set>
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
  // The value of text; throws std::runtime_error (nlohmann's parse error, or the name given
  // twice) naming where.
  static JsonValue Parse(const std::string& text) {
    std::vector<std::set<std::string>> names;  // of each object open in the text
    const auto watch = [&names](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
      using Event = nlohmann::json::parse_event_t;
      if (event == Event::object_start) names.emplace_back();
      if (event == Event::object_end) names.pop_back();
      if (event == Event::key && !names.back().insert(parsed.get<std::string>()).second)
        throw std::runtime_error("JSON: member " + parsed.get<std::string>() + " twice");
      return true;
    };
    try {
      return Of(nlohmann::json::parse(text, watch));
    } catch (const nlohmann::json::exception& e) {
      throw std::runtime_error(e.what());
    }
  }

 private:
  static JsonValue Of(const nlohmann::json& j) {
    JsonValue v;
    switch (j.type()) {
      case nlohmann::json::value_t::boolean:
        v.kind = JsonValue::Bool;
        v.boolean = j.get<bool>();
        break;
      case nlohmann::json::value_t::number_integer:
      case nlohmann::json::value_t::number_unsigned:
      case nlohmann::json::value_t::number_float:
        v.kind = JsonValue::Number;
        v.number = j.get<double>();
        break;
      case nlohmann::json::value_t::string:
        v.kind = JsonValue::String;
        v.text = j.get<std::string>();
        break;
      case nlohmann::json::value_t::array:
        v.kind = JsonValue::Array;
        for (const auto& item : j) v.items.push_back(Of(item));
        break;
      case nlohmann::json::value_t::object:
        v.kind = JsonValue::Object;
        for (const auto& [name, member] : j.items()) v.members.emplace(name, Of(member));
        break;
      default:
        break;
    }
    return v;
  }
};

}  // namespace tavir::tool::testing
