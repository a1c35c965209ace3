/*
 * Helpers for volumes and their paragraphs. A volume's items can be loaded lazily through its load
 * callback and dropped again. Joined text can be split back into paragraphs, with full-width
 * parenthesised notes marked as note runs, and small numbers can be written in Chinese numerals.
 */
#include "builder/model.h"

namespace tenseki::builder {

bool LoadItems(Volume& volume, std::string* error) {
  // No callback means the items are already present, or were loaded or dropped earlier.
  if (!volume.load) return true;
  std::vector<Item> items;
  // Items are loaded into a local vector, so a failure leaves the volume's items and callback
  // untouched for a retry.
  if (!volume.load(items, error)) return false;
  volume.items = std::move(items);
  volume.load = nullptr;
  return true;
}

void DropItems(Volume& volume) {
  // Swapping with an empty vector also frees the storage; with load cleared, a later LoadItems
  // leaves the items empty.
  std::vector<Item>().swap(volume.items);
  volume.load = nullptr;
}

Para MakePara(ParaKind kind, const std::string& text, bool note) {
  Para p;
  p.kind = kind;
  p.runs.push_back(Run{text, note});
  return p;
}

std::vector<Para> BodyWithInlineNotes(const std::vector<std::string>& paragraphs) {
  static const std::string kOpen = "（", kClose = "）";
  std::string text;
  for (const std::string& p : paragraphs) {
    if (!text.empty()) text += '\n';
    text += p;
  }
  // Runs over the joined text; the groups may hold paragraph breaks.
  std::vector<Run> runs;
  // Each "（" pairs with the next "）" after it: "甲（乙）丙" gives plain "甲", note "（乙）" and plain "丙".
  // An unclosed "（" leaves the rest of the text plain.
  for (size_t at = 0; at < text.size();) {
    size_t open = text.find(kOpen, at);
    size_t close = open == std::string::npos ? open : text.find(kClose, open);
    if (close == std::string::npos) {
      runs.push_back(Run{text.substr(at), false});
      break;
    }
    if (open > at) runs.push_back(Run{text.substr(at, open - at), false});
    runs.push_back(Run{text.substr(open, close + kClose.size() - open), true});
    at = close + kClose.size();
  }
  // Back into paragraphs at the breaks.
  std::vector<Para> out(1);
  // Every newline starts a new paragraph, even inside a note, so two newlines in a row yield an
  // empty paragraph. At least one paragraph is always returned.
  for (const Run& r : runs) {
    size_t from = 0;
    for (size_t nl; (nl = r.text.find('\n', from)) != std::string::npos; from = nl + 1) {
      if (nl > from) out.back().runs.push_back(Run{r.text.substr(from, nl - from), r.note});
      out.emplace_back();
    }
    if (from < r.text.size()) out.back().runs.push_back(Run{r.text.substr(from), r.note});
  }
  return out;
}

std::string ChineseNumber(int n) {
  static const char* kDigit[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  static const char* kUnit[] = {"", "十", "百", "千", "萬"};
  // Zero, negative values and values above 99999 fall back to decimal digits.
  if (n <= 0 || n > 99999) return std::to_string(n);
  int digits[5] = {};
  int len = 0;
  for (int v = n; v; v /= 10) digits[len++] = v % 10;
  std::string out;
  bool zero = false;
  for (int i = len - 1; i >= 0; --i) {
    int d = digits[i];
    // A run of zeros becomes a single 〇 before the next nonzero digit, and trailing zeros add
    // nothing: 105 gives 一百〇五 and 20 gives 二十.
    if (d == 0) {
      zero = !out.empty();
      continue;
    }
    if (zero) out += kDigit[0];
    zero = false;
    // 10..19 read 十, 十一 ... at the front.
    if (!(d == 1 && i == 1 && out.empty())) out += kDigit[d];
    out += kUnit[i];
  }
  return out;
}

}  // namespace tenseki::builder
