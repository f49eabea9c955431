// Key paths over arbitrary documents: jsonpath Get and Set directly, and
// the settings store's typed getters over a settings file of that text.
//
// Input: path NUL document NUL value (the value as JSON text; "1" when absent).
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "base/error.h"
#include "fuzz_util.h"
#include "hostkit/jsonpath.h"
#include "hostkit/settings.h"
#include "runtime/files.h"

namespace {

using nlohmann::json;
namespace jp = hostkit::jsonpath;

// The settings file held in memory.
class MemoryPersistor : public runtime::Persistor {
 public:
  explicit MemoryPersistor(std::string text) : text_(std::move(text)) {}
  // Decoded as DiskPersistor decodes the file.
  base::Error Load(nlohmann::ordered_json& target) override {
    auto decoded = runtime::DecodeJson(text_);
    if (!decoded) return decoded.GetError();
    target = std::move(*decoded);
    return {};
  }
  base::Error Save(const nlohmann::ordered_json& value) override {
    text_ = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return {};
  }

 private:
  std::string text_;
};

// A decimal integer with an optional sign within the signed 64-bit range.
bool IsIndex(const std::string& s) {
  static const std::regex kDigits("[+-]?[0-9]+");
  if (!std::regex_match(s, kDigits)) return false;
  size_t start = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  __int128 value = 0;
  for (size_t i = start; i < s.size(); ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > (static_cast<__int128>(1) << 64)) return false;
  }
  if (s[0] == '-') return value <= (static_cast<__int128>(1) << 63);
  return value < (static_cast<__int128>(1) << 63);
}

// The segment rule written as the regular expression it is defined by, with
// the white space of the key-path syntax (tab, newline, form feed, carriage
// return, space) and "." not matching a newline.
bool SegmentValid(const std::string& segment) {
  static const std::regex kPattern(R"(([^0-9\t\n\f\r \[][^\t\n\f\r \[]*)?(\[[^\n]+\])?)");
  if (IsIndex(segment) || segment == "*") return true;
  std::smatch m;
  if (!std::regex_match(segment, m, kPattern)) return false;
  std::string bracket = m[2].str();
  if (bracket.empty()) return true;
  std::string inner = bracket.substr(1, bracket.size() - 2);
  return IsIndex(inner) || inner == "*";
}

void CheckParse(const std::string& path) {
  std::vector<jp::Token> tokens;
  bool parsed = !jp::ParsePath(path, tokens);
  bool expected = true;
  size_t start = 0;
  while (expected) {
    size_t dot = path.find('.', start);
    expected = SegmentValid(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (path.empty()) expected = true;
  if (parsed != expected) fuzz::Violation("key path \"" + path + "\" parsed: " + std::to_string(parsed));
}

bool HasSelectAll(const std::string& path) {
  std::vector<jp::Token> tokens;
  if (jp::ParsePath(path, tokens)) return false;
  for (const auto& t : tokens) {
    if (std::holds_alternative<jp::SelectAll>(t)) return true;
  }
  return false;
}

void Direct(const std::string& path, const json& document, const json& value) {
  auto [found, getErr] = jp::Get(document, path);
  if (getErr && !found.is_null()) fuzz::Violation("Get returned a value with its error");

  json changed = document;
  base::Error set_err = jp::Set(changed, path, value);
  if (path.empty() && !set_err) fuzz::Violation("Set of the empty path succeeded");
  // Without select-all, a path that could be set can be read back.
  if (!set_err && !HasSelectAll(path)) {
    auto [again, againErr] = jp::Get(changed, path);
    if (againErr) fuzz::Violation("Get after Set failed: " + againErr.Message());
  }
}

void Store(const std::string& path, const std::string& text, const json& value) {
  hostkit::PluginConfigImpl store(std::make_unique<MemoryPersistor>(text));
  // A settings file that cannot be decoded fails every use with an error.
  (void)store.Get(path);
  (void)store.GetWithDefault(path, value);
  (void)store.GetBool(path);
  (void)store.GetFloat(path);
  (void)store.GetInt(path);
  (void)store.GetString(path);
  auto [ignored, err] = store.GetStringWithDefault(path, "x");
  (void)store.IsNotExist(err);
  (void)store.Set(path, value);
  (void)store.Get("");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words =
      fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
  words.resize(std::max<size_t>(words.size(), 3));
  const std::string& path = words[0];
  const std::string& text = words[1];
  json value = json::parse(words[2], nullptr, false);
  if (value.is_discarded()) value = 1;

  CheckParse(path);
  // Documents reach Get and Set only through the settings file's decoder.
  if (auto decoded = runtime::DecodeJson(text)) Direct(path, json(*decoded), value);
  Store(path, text, value);
  return 0;
}
