// OpenCC's character tables (Debian libopencc-data) and its simplified-to-
// traditional conversion, read and run through OpenCC's own tools (package
// opencc: opencc_dict, opencc). Text is UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tenseki::builder {

// A character table: each key character with its values in table order
// ("key<TAB>value value …"); lines whose key or value is not one character
// (phrases) are left out.
using CharTable = std::map<uint32_t, std::vector<uint32_t>>;

// Reads a table in OpenCC's text form.
bool ReadCharTable(const std::string& path, CharTable& table, std::string* error);

// The table `name` (e.g. "STCharacters") from `dir`: NAME.txt as it is, or
// NAME.ocd2 turned into text by opencc_dict inside `work`. False with a reason
// when neither is there or the conversion fails.
bool LoadOpenccTable(const std::string& dir, const std::string& name, const std::string& work,
                     CharTable& table, std::string* error);

// True when `opencc` and the configuration s2t.json can be used.
bool CanConvertToTraditional();

// Converts each string from simplified to traditional characters with
// OpenCC's phrase-aware s2t conversion, in place; `work` is a scratch folder.
// Line breaks inside a string are kept. False with a reason (strings unchanged).
bool ConvertToTraditional(std::vector<std::string*>& texts, const std::string& work, std::string* error);

// False for a text the conversion refuses: one holding U+E000 or U+E001,
// which it uses for line breaks.
bool ConvertibleText(const std::string& text);

}  // namespace tenseki::builder
