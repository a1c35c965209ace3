/*
 * Reads OpenCC character tables into CharTable maps, from their text form or from compiled .ocd2
 * files, and runs simplified-to-traditional conversion through libopencc, which is opened with
 * dlopen on first use. Library() resolves the needed symbols once into a static struct, and every
 * libopencc path checks its error string before use. Keys and values that are not exactly one
 * character are dropped, and values are kept once each, in table order. Without
 * TENSEKI_HAVE_OPENCC only text tables can be read, and every libopencc path returns false with a
 * reason.
 */
#include "builder/opencc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <type_traits>

#ifdef TENSEKI_HAVE_OPENCC
#include <dlfcn.h>

#include <opencc/DictEntry.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MarisaDict.hpp>
#include <opencc/opencc.h>
#endif

#include "core/codeconverter.h"

namespace fs = std::filesystem;

namespace tenseki::builder {

namespace {

// The one code point of a UTF-8 string, or false when it holds another number.
bool OneCharacter(std::string_view s, uint32_t& cp) {
  // Counts decoded code points, and cp ends as the last one: "漢字" gives n = 2 and false, and an
  // empty string gives n = 0 and false.
  size_t n = 0;
  DecodeUtf8(reinterpret_cast<const uint8_t*>(s.data()), 0, s.size(), [&](uint32_t c, size_t, size_t) {
    cp = c;
    ++n;
  });
  return n == 1;
}

// Adds `key` with those of `values` that are one character, each once, in order.
void AddEntry(CharTable& table, uint32_t key, const std::vector<std::string>& values) {
  // One-character values are gathered first so that a key with none never gets an empty entry,
  // which table[key] would otherwise insert.
  std::vector<uint32_t> cps;
  for (const std::string& v : values)
    if (uint32_t cp = 0; OneCharacter(v, cp)) cps.push_back(cp);
  if (cps.empty()) return;
  // A key seen on an earlier line keeps its values and gains only the new ones at the end.
  auto& into = table[key];
  for (uint32_t cp : cps)
    if (std::find(into.begin(), into.end(), cp) == into.end()) into.push_back(cp);
}

#ifdef TENSEKI_HAVE_OPENCC
// The s2t configuration: by name (OpenCC's own data folder), then by path.
const char* const kS2t[] = {"s2t.json", "/usr/share/opencc/s2t.json", "/usr/local/share/opencc/s2t.json"};

// libopencc, loaded when a build first needs it: linked in, it would load the
// shared C++ runtime at every start of tenseki-cli, which carries its own to
// start fast. The conversion goes through OpenCC's C interface; the compiled
// tables are read with MarisaDict::NewFromFile, the one C++ function asked for
// by name (the rest are its objects' virtual functions).
struct Libopencc {
  void* handle = nullptr;
  std::string error;
  decltype(&opencc_open) open = nullptr;
  decltype(&opencc_close) close = nullptr;
  decltype(&opencc_convert_utf8) convert = nullptr;
  decltype(&opencc_convert_utf8_free) free = nullptr;
  decltype(&opencc_error) lastError = nullptr;
  // Declared by hand to match the mangled name looked up below, which takes a FILE* and returns
  // the dictionary pointer.
  opencc::MarisaDictPtr (*readMarisa)(FILE*) = nullptr;
};

const Libopencc& Library() {
  // A function-local static is initialised once, even with concurrent first calls, so the library
  // is opened and resolved a single time per process.
  static const Libopencc lib = [] {
    Libopencc l;
    l.handle = ::dlopen(TENSEKI_OPENCC_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) {
      const char* why = ::dlerror();
      l.error = std::string(TENSEKI_OPENCC_SONAME) + " cannot be loaded" + (why ? std::string(": ") + why : "");
      return l;
    }
    auto find = [&](auto& into, const char* name) {
      into = reinterpret_cast<std::remove_reference_t<decltype(into)>>(::dlsym(l.handle, name));
      // Only the first missing symbol is named, because error is set only while it is still empty.
      if (!into && l.error.empty()) l.error = std::string(TENSEKI_OPENCC_SONAME) + " lacks " + name;
    };
    find(l.open, "opencc_open");
    find(l.close, "opencc_close");
    find(l.convert, "opencc_convert_utf8");
    find(l.free, "opencc_convert_utf8_free");
    find(l.lastError, "opencc_error");
    // The mangled form of opencc::MarisaDict::NewFromFile(FILE*), which relies on glibc naming
    // FILE's struct _IO_FILE.
    find(l.readMarisa, "_ZN6opencc10MarisaDict11NewFromFileEP8_IO_FILE");
    return l;
  }();
  return lib;
}
#endif

}  // namespace

bool ReadCharTable(const std::string& path, CharTable& table, std::string* error) {
  // The table is cleared first, so a file that cannot be opened leaves it empty. A readable file
  // with no usable line still returns true.
  table.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be opened";
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Strips the carriage return of CRLF lines so the last value is not read with it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    uint32_t key = 0;
    if (tab == std::string::npos || !OneCharacter(std::string_view(line).substr(0, tab), key)) continue;
    std::vector<std::string> values;
    std::istringstream fields(line.substr(tab + 1));
    // Values are split on whitespace, so "x\ty z" yields the two values y and z.
    for (std::string v; fields >> v;) values.push_back(v);
    AddEntry(table, key, values);
  }
  return true;
}

bool LoadOpenccTable(const std::string& dir, const std::string& name, CharTable& table, std::string* error) {
  std::error_code ec;
  const std::string text = dir + "/" + name + ".txt";
  // The text form wins when both files exist. An error from the check counts as the file being
  // absent.
  if (fs::is_regular_file(text, ec)) return ReadCharTable(text, table, error);
  const std::string dict = dir + "/" + name + ".ocd2";
  if (!fs::is_regular_file(dict, ec)) {
    if (error) *error = dir + ": has neither " + name + ".txt nor " + name + ".ocd2";
    return false;
  }
  // Cleared before the library is checked, so every failure from here on leaves the table empty.
  table.clear();
#ifdef TENSEKI_HAVE_OPENCC
  const Libopencc& lib = Library();
  if (!lib.error.empty()) {
    if (error) *error = dict + ": cannot be read (" + lib.error + ")";
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(dict.c_str(), "rb"), &std::fclose);
  if (!file) {
    if (error) *error = dict + ": cannot be opened";
    return false;
  }
  // OpenCC's compiled tables start with this mark; anything else is refused here.
  static constexpr char kMark[] = "OPENCC_MARISA_0.2.5";
  // The mark is compared without its terminating NUL. The file is then rewound so that NewFromFile
  // reads from byte 0.
  char mark[sizeof kMark - 1] = {};
  if (std::fread(mark, 1, sizeof mark, file.get()) != sizeof mark || std::memcmp(mark, kMark, sizeof mark) != 0 ||
      std::fseek(file.get(), 0, SEEK_SET) != 0) {
    if (error) *error = dict + ": cannot be read (not an OpenCC table)";
    return false;
  }
  try {
    const opencc::MarisaDictPtr marisa = lib.readMarisa(file.get());
    const opencc::Dict& tables = *marisa;  // through the base: every call stays virtual
    for (const auto& entry : *tables.GetLexicon()) {
      uint32_t key = 0;
      if (OneCharacter(entry->Key(), key)) AddEntry(table, key, entry->Values());
    }
  } catch (const std::exception& e) {
    // Drops whatever entries were added before the exception.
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
  return Library().error.empty();
#else
  return false;
#endif
}

bool CanConvertToTraditional() {
#ifdef TENSEKI_HAVE_OPENCC
  std::error_code ec;
  // Only the two absolute paths are checked, although ConvertToTraditional also tries the bare
  // name through OpenCC's own search.
  return HaveLibOpencc() && (fs::exists(kS2t[1], ec) || fs::exists(kS2t[2], ec));
#else
  return false;
#endif
}

bool ConvertToTraditional(std::vector<std::string*>& texts, std::string* error) {
#ifdef TENSEKI_HAVE_OPENCC
  const Libopencc& lib = Library();
  if (!lib.error.empty()) {
    if (error) *error = "OpenCC: " + lib.error;
    return false;
  }
  // opencc_open reports failure as the handle value -1, not as null.
  const opencc_t failed = reinterpret_cast<opencc_t>(-1);
  opencc_t converter = failed;
  std::string why = "s2t.json not found";
  // The configurations are tried in order, and why keeps the message of the last one that failed.
  for (const char* config : kS2t) {
    converter = lib.open(config);
    if (converter != failed) break;
    const char* e = lib.lastError();
    why = std::string(config) + ": " + (e ? e : "cannot be opened");
  }
  if (converter == failed) {
    if (error) *error = "OpenCC: " + why;
    return false;
  }
  // Results are collected apart from the inputs, so a failure on any string returns before one of
  // them is changed. The converter is closed on both paths.
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string* t : texts) {
    char* converted = lib.convert(converter, t->data(), t->size());
    if (!converted) {
      const char* e = lib.lastError();
      lib.close(converter);
      if (error) *error = std::string("OpenCC: ") + (e ? e : "the conversion failed");
      return false;
    }
    out.emplace_back(converted);
    lib.free(converted);
  }
  lib.close(converter);
  for (size_t i = 0; i < texts.size(); ++i) *texts[i] = std::move(out[i]);
  return true;
#else
  (void)texts;
  if (error) *error = "built without libopencc";
  return false;
#endif
}

}  // namespace tenseki::builder
