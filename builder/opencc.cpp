#include "builder/opencc.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder/external.h"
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

// Line breaks travel through the converter as private-use characters, so each
// string stays one line of the conversion's input.
constexpr char kLineBreak[] = "\xEE\x80\x80";      // U+E000 for "\n"
constexpr char kReturn[] = "\xEE\x80\x81";     // U+E001 for "\r"

std::string Encode(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\n')
      out += kLineBreak;
    else if (c == '\r')
      out += kReturn;
    else
      out += c;
  }
  return out;
}

std::string Decode(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, 3, kLineBreak) == 0) {
      out += '\n';
      i += 3;
    } else if (s.compare(i, 3, kReturn) == 0) {
      out += '\r';
      i += 3;
    } else {
      out += s[i++];
    }
  }
  return out;
}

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
    std::vector<uint32_t> values;
    std::istringstream fields(line.substr(tab + 1));
    std::string v;
    while (fields >> v) {
      uint32_t cp = 0;
      if (OneCharacter(v, cp)) values.push_back(cp);
    }
    if (!values.empty()) {
      auto& into = table[key];
      for (uint32_t cp : values)
        if (std::find(into.begin(), into.end(), cp) == into.end()) into.push_back(cp);
    }
  }
  return true;
}

bool LoadOpenccTable(const std::string& dir, const std::string& name, const std::string& work,
                     CharTable& table, std::string* error) {
  std::error_code ec;
  const std::string text = dir + "/" + name + ".txt";
  if (fs::is_regular_file(text, ec)) return ReadCharTable(text, table, error);
  const std::string dict = dir + "/" + name + ".ocd2";
  if (!fs::is_regular_file(dict, ec)) {
    if (error) *error = dir + ": has neither " + name + ".txt nor " + name + ".ocd2";
    return false;
  }
  if (work.empty()) {
    if (error) *error = "no temporary folder for " + name + ".ocd2";
    return false;
  }
  const std::string out = work + "/" + name + ".txt";
  if (!RunProgram({"opencc_dict", "-i", dict, "-o", out, "-f", "ocd2", "-t", "text"}, "", "", error)) {
    if (error) *error = dict + ": cannot be read (" + *error + "; package opencc)";
    return false;
  }
  return ReadCharTable(out, table, error);
}

bool CanConvertToTraditional() {
  if (FindProgram("opencc").empty()) return false;
  std::error_code ec;
  return fs::exists("/usr/share/opencc/s2t.json", ec) || fs::exists("/usr/local/share/opencc/s2t.json", ec);
}

bool ConvertibleText(const std::string& text) {
  return text.find(kLineBreak) == std::string::npos && text.find(kReturn) == std::string::npos;
}

bool ConvertToTraditional(std::vector<std::string*>& texts, const std::string& work, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (work.empty()) return fail("no temporary folder for the conversion");
  for (const std::string* t : texts)
    if (!ConvertibleText(*t)) return fail("the text holds U+E000 or U+E001, which the conversion uses itself");
  const std::string in = work + "/convert-in.txt", out = work + "/convert-out.txt";
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    for (const std::string* t : texts) f << Encode(*t) << '\n';
    if (!f.flush()) return fail(in + ": cannot be written");
  }
  std::string why;
  if (!RunProgram({"opencc", "-c", "s2t.json", "-i", in, "-o", out}, "", "", &why)) return fail(why);
  std::ifstream f(out, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(f, line)) lines.push_back(std::move(line));
  if (lines.size() != texts.size())
    return fail("opencc returned " + std::to_string(lines.size()) + " lines for " +
                std::to_string(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) *texts[i] = Decode(lines[i]);
  std::error_code ec;
  fs::remove(in, ec);
  fs::remove(out, ec);
  return true;
}

}  // namespace tenseki::builder
