#include "builder/model.h"

namespace tenseki::builder {

Para MakePara(ParaKind kind, const std::string& text, bool note) {
  Para p;
  p.kind = kind;
  p.runs.push_back(Run{text, note});
  return p;
}

Para BodyWithInlineNotes(const std::string& text) {
  static const std::string kOpen = "（", kClose = "）";
  Para p;
  p.kind = ParaKind::Body;
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find(kOpen, at);
    size_t close = open == std::string::npos ? std::string::npos : text.find(kClose, open);
    if (close == std::string::npos) {
      p.runs.push_back(Run{text.substr(at), false});
      break;
    }
    if (open > at) p.runs.push_back(Run{text.substr(at, open - at), false});
    p.runs.push_back(Run{text.substr(open, close + kClose.size() - open), true});
    at = close + kClose.size();
  }
  if (p.runs.empty()) p.runs.push_back(Run{});
  return p;
}

std::string ChineseNumber(int n) {
  static const char* kDigit[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  static const char* kUnit[] = {"", "十", "百", "千", "萬"};
  if (n <= 0 || n > 99999) return std::to_string(n);
  int digits[5] = {};
  int len = 0;
  for (int v = n; v; v /= 10) digits[len++] = v % 10;
  std::string out;
  bool zero = false;
  for (int i = len - 1; i >= 0; --i) {
    int d = digits[i];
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
