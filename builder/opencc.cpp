#include "builder/opencc.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#ifdef TENSEKI_HAVE_OPENCC
#include <opencc/opencc.h>
#include <opencc/DictEntry.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MarisaDict.hpp>
#endif

#include "core/codeconverter.h"

namespace fs = std::filesystem;

namespace tenseki::builder {

namespace {

// The one code point of a UTF-8 string, or false when it holds another number.
bool OneCharacter(std::string_view s, uint32_t& cp) {
  size_t n = 0;
  DecodeUtf8(reinterpret_cast<const uint8_t*>(s.data()), 0, s.size(), [&](uint32_t c, size_t, size_t) {
    cp = c;
    ++n;
  });
  return n == 1;
}

// Adds `key` with those of `values` that are one character, each once, in order.
void AddEntry(CharTable& table, uint32_t key, const std::vector<std::string>& values) {
  std::vector<uint32_t> cps;
  for (const std::string& v : values)
    if (uint32_t cp = 0; OneCharacter(v, cp)) cps.push_back(cp);
  if (cps.empty()) return;
  auto& into = table[key];
  for (uint32_t cp : cps)
    if (std::find(into.begin(), into.end(), cp) == into.end()) into.push_back(cp);
}

// The s2t configuration: by name (OpenCC's own data folder), then by path.
const char* const kS2t[] = {"s2t.json", "/usr/share/opencc/s2t.json", "/usr/local/share/opencc/s2t.json"};

}  // namespace

bool ReadCharTable(const std::string& path, CharTable& table, std::string* error) {
  table.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be opened";
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    uint32_t key = 0;
    if (tab == std::string::npos || !OneCharacter(std::string_view(line).substr(0, tab), key)) continue;
    std::vector<std::string> values;
    std::istringstream fields(line.substr(tab + 1));
    for (std::string v; fields >> v;) values.push_back(v);
    AddEntry(table, key, values);
  }
  return true;
}

bool LoadOpenccTable(const std::string& dir, const std::string& name, CharTable& table, std::string* error) {
  std::error_code ec;
  const std::string text = dir + "/" + name + ".txt";
  if (fs::is_regular_file(text, ec)) return ReadCharTable(text, table, error);
  const std::string dict = dir + "/" + name + ".ocd2";
  if (!fs::is_regular_file(dict, ec)) {
    if (error) *error = dir + ": has neither " + name + ".txt nor " + name + ".ocd2";
    return false;
  }
  table.clear();
#ifdef TENSEKI_HAVE_OPENCC
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(dict.c_str(), "rb"), &std::fclose);
  if (!file) {
    if (error) *error = dict + ": cannot be opened";
    return false;
  }
  try {
    const opencc::MarisaDictPtr marisa = opencc::MarisaDict::NewFromFile(file.get());
    for (const auto& entry : *marisa->GetLexicon()) {
      uint32_t key = 0;
      if (OneCharacter(entry->Key(), key)) AddEntry(table, key, entry->Values());
    }
  } catch (const std::exception& e) {
    table.clear();
    if (error) *error = dict + ": cannot be read (" + e.what() + ")";
    return false;
  }
  return true;
#else
  if (error) *error = dict + ": cannot be read (built without libopencc)";
  return false;
#endif
}

bool HaveLibOpencc() {
#ifdef TENSEKI_HAVE_OPENCC
  return true;
#else
  return false;
#endif
}

bool CanConvertToTraditional() {
#ifdef TENSEKI_HAVE_OPENCC
  std::error_code ec;
  return fs::exists(kS2t[1], ec) || fs::exists(kS2t[2], ec);
#else
  return false;
#endif
}

bool ConvertToTraditional(std::vector<std::string*>& texts, std::string* error) {
#ifdef TENSEKI_HAVE_OPENCC
  std::unique_ptr<opencc::SimpleConverter> converter;
  std::string why = "s2t.json not found";
  for (const char* config : kS2t) {
    try {
      converter = std::make_unique<opencc::SimpleConverter>(config);
      break;
    } catch (const std::exception& e) {
      why = std::string(config) + ": " + e.what();
    }
  }
  if (!converter) {
    if (error) *error = "OpenCC: " + why;
    return false;
  }
  std::vector<std::string> out;
  out.reserve(texts.size());
  try {
    for (const std::string* t : texts) out.push_back(converter->Convert(t->data(), t->size()));
  } catch (const std::exception& e) {
    if (error) *error = std::string("OpenCC: ") + e.what();
    return false;
  }
  for (size_t i = 0; i < texts.size(); ++i) *texts[i] = std::move(out[i]);
  return true;
#else
  (void)texts;
  if (error) *error = "built without libopencc";
  return false;
#endif
}

}  // namespace tenseki::builder
