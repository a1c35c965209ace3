#include "scholar/citation.h"

namespace tenseki::scholar {

std::u16string FormatCitation(std::u16string_view format, std::u16string_view text,
                              const CitationSource& source) {
  std::u16string page;
  if (source.page >= 0)
    for (char c : std::to_string(source.page)) page.push_back(char16_t(c));
  const std::pair<std::u16string_view, std::u16string_view> fields[] = {
      {u"{text}", text},           {u"{category}", source.category}, {u"{book}", source.book},
      {u"{volume}", source.volume}, {u"{page}", page},                {u"{title}", source.title},
  };
  std::u16string out;
  bool hasText = false;
  for (size_t i = 0; i < format.size();) {
    if (format.substr(i, 2) == u"{{" || format.substr(i, 2) == u"}}") {
      out.push_back(format[i]);
      i += 2;
      continue;
    }
    bool replaced = false;
    if (format[i] == u'{') {
      for (const auto& [name, value] : fields) {
        if (format.substr(i, name.size()) == name) {
          out += value;
          hasText = hasText || name == u"{text}";
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(format[i++]);
  }
  if (!hasText) out.insert(0, text);
  return out;
}

}  // namespace tenseki::scholar
