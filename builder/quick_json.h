// A quick reader for JSON as the corpus files hold it: arrays, objects, strings,
// whole numbers and the three literals, sent as nlohmann's SAX events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tenseki::builder {

// QuickJson(text).Send(events) is true when `text` is one such value with
// only whitespace around it; it then sent `events` what nlohmann's parser
// sends for it (Events' methods must return true). False, having sent
// nothing, for anything else: fractions and exponents, numbers of more than
// 18 digits, nesting past 64 levels, a byte-order mark and every fault are
// left to nlohmann's parser, which also gives the message.
class QuickJson {
 public:
  explicit QuickJson(std::string_view text) : m_begin(text.data()), m_end(text.data() + text.size()) {}

  template <class Events>
  bool Send(Events& events) {
    NoEvents none;
    if (!Document(none)) return false;
    Document(events);
    return true;
  }

 private:
  static constexpr int kMaxDepth = 64;
  struct NoEvents {
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(int64_t) { return true; }
    bool number_unsigned(uint64_t) { return true; }
    bool string(std::string&) { return true; }
    bool key(std::string&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
  };

  template <class Events>
  bool Document(Events& events) {
    m_at = m_begin;
    m_depth = 0;
    if (!Value(events)) return false;
    Space();
    return m_at == m_end;
  }
  void Space() {
    while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r')) ++m_at;
  }
  bool Literal(std::string_view word) {
    if (static_cast<size_t>(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word) return false;
    m_at += word.size();
    return true;
  }
  template <class Events>
  bool Value(Events& events) {
    Space();
    if (m_at == m_end) return false;
    switch (*m_at) {
      case '[': return Array(events);
      case '{': return Object(events);
      case '"': return String() && events.string(m_text);
      case 't': return Literal("true") && events.boolean(true);
      case 'f': return Literal("false") && events.boolean(false);
      case 'n': return Literal("null") && events.null();
      default: return Number(events);
    }
  }
  // A whole number of up to 18 digits: as nlohmann, unsigned unless negative.
  template <class Events>
  bool Number(Events& events) {
    const bool negative = *m_at == '-';
    const char* digits = m_at + negative;
    const char* p = digits;
    uint64_t value = 0;
    while (p < m_end && *p >= '0' && *p <= '9' && p - digits <= 18) value = value * 10 + uint64_t(*p++ - '0');
    const size_t n = static_cast<size_t>(p - digits);
    if (n == 0 || n > 18 || (n > 1 && *digits == '0')) return false;
    if (p < m_end && (*p == '.' || *p == 'e' || *p == 'E' || (*p >= '0' && *p <= '9'))) return false;
    m_at = p;
    return negative ? events.number_integer(-static_cast<int64_t>(value)) : events.number_unsigned(value);
  }
  // Past an opening bracket: true with `more` when an element follows, else past `close`.
  bool Opened(char close, bool& more) {
    Space();
    if (m_at == m_end) return false;
    more = *m_at != close;
    if (!more) ++m_at;
    return true;
  }
  // At ',' or the closing bracket after an element: true past ',' (`more`) or past the bracket.
  bool Next(char close, bool& more) {
    Space();
    if (m_at == m_end) return false;
    more = *m_at == ',';
    if (!more && *m_at != close) return false;
    ++m_at;
    return true;
  }
  template <class Events>
  bool Array(Events& events) {
    if (++m_depth > kMaxDepth) return false;
    ++m_at;
    events.start_array(static_cast<std::size_t>(-1));
    bool more = false;
    if (!Opened(']', more)) return false;
    while (more)
      if (!Value(events) || !Next(']', more)) return false;
    --m_depth;
    return events.end_array();
  }
  template <class Events>
  bool Object(Events& events) {
    if (++m_depth > kMaxDepth) return false;
    ++m_at;
    events.start_object(static_cast<std::size_t>(-1));
    bool more = false;
    if (!Opened('}', more)) return false;
    while (more) {
      Space();
      if (m_at == m_end || *m_at != '"' || !String()) return false;
      events.key(m_text);
      Space();
      if (m_at == m_end || *m_at != ':') return false;
      ++m_at;
      if (!Value(events) || !Next('}', more)) return false;
    }
    --m_depth;
    return events.end_object();
  }
  // The string at m_at (its opening quote) into m_text.
  bool String() {
    m_text.clear();
    const char* run = ++m_at;
    while (m_at < m_end) {
      const auto c = static_cast<unsigned char>(*m_at);
      if (c == '"') {
        m_text.append(run, m_at);
        ++m_at;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        m_text.append(run, m_at);
        if (++m_at == m_end) return false;
        switch (*m_at++) {
          case '"': m_text += '"'; break;
          case '\\': m_text += '\\'; break;
          case '/': m_text += '/'; break;
          case 'b': m_text += '\b'; break;
          case 'f': m_text += '\f'; break;
          case 'n': m_text += '\n'; break;
          case 'r': m_text += '\r'; break;
          case 't': m_text += '\t'; break;
          case 'u': if (!Escaped()) return false; break;
          default: return false;
        }
        run = m_at;
        continue;
      }
      if (c < 0x80) {
        ++m_at;
        continue;
      }
      const size_t n = Utf8Length(reinterpret_cast<const uint8_t*>(m_at), static_cast<size_t>(m_end - m_at));
      if (!n) return false;
      m_at += n;
    }
    return false;
  }
  // Four hex digits at m_at, moved past; -1 when they are not.
  int32_t Hex4() {
    if (m_end - m_at < 4) return -1;
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *m_at++;
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  }
  // The character of a \u escape (past "\u"), a surrogate pair taken whole, into m_text.
  bool Escaped() {
    int32_t cp = Hex4();
    if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u') return false;
      m_at += 2;
      const int32_t low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    auto put = [&](uint32_t b) { m_text += static_cast<char>(b); };
    if (cp < 0x80) {
      put(cp);
    } else if (cp < 0x800) {
      put(0xC0 | cp >> 6), put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      put(0xE0 | cp >> 12), put(0x80 | (cp >> 6 & 0x3F)), put(0x80 | (cp & 0x3F));
    } else {
      put(0xF0 | cp >> 18), put(0x80 | (cp >> 12 & 0x3F)), put(0x80 | (cp >> 6 & 0x3F)), put(0x80 | (cp & 0x3F));
    }
    return true;
  }
  // Bytes of the well-formed UTF-8 sequence (past ASCII) at p, 0 when it is not one.
  static size_t Utf8Length(const uint8_t* p, size_t left) {
    auto in = [](uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; };
    const uint8_t b = p[0];
    size_t n;
    uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    if (in(b, 0xC2, 0xDF)) n = 2;
    else if (b == 0xE0) n = 3, lo = 0xA0;
    else if (in(b, 0xE1, 0xEC) || in(b, 0xEE, 0xEF)) n = 3;
    else if (b == 0xED) n = 3, hi = 0x9F;
    else if (b == 0xF0) n = 4, lo = 0x90;
    else if (in(b, 0xF1, 0xF3)) n = 4;
    else if (b == 0xF4) n = 4, hi = 0x8F;
    else return 0;
    if (left < n || !in(p[1], lo, hi)) return 0;
    for (size_t i = 2; i < n; ++i)
      if (!in(p[i], 0x80, 0xBF)) return 0;
    return n;
  }

  const char* m_begin;
  const char* m_end;
  const char* m_at = nullptr;
  int m_depth = 0;
  std::string m_text;
};

}  // namespace tenseki::builder
