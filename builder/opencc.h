// OpenCC's character tables (Debian libopencc-data) and its simplified-to-
// traditional conversion, read and run in process through libopencc, which is
// loaded when first needed. Text is UTF-8.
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
// OpenCC's compiled NAME.ocd2 read through libopencc. False with a reason
// when neither is there or it cannot be read.
bool LoadOpenccTable(const std::string& dir, const std::string& name, CharTable& table, std::string* error);

// True when libopencc can be used: built with it, and it loads (compiled .ocd2
// tables and the conversion).
bool HaveLibOpencc();

// True when this build has libopencc and its configuration s2t.json is installed.
bool CanConvertToTraditional();

// Converts each string from simplified to traditional characters with
// OpenCC's phrase-aware s2t conversion, in place, every string with the one
// converter. Line breaks are kept, and no phrase is matched across one.
// False with a reason (strings unchanged).
bool ConvertToTraditional(std::vector<std::string*>& texts, std::string* error);

}  // namespace tenseki::builder
