/*
 * Checks the UTF-16 converters. Lenient mode writes a lone surrogate as its own three-byte form,
 * and a high surrogate at the end stops with CONV_SOURCE_EXHAUSTED after the earlier characters.
 * Strict mode stops before a lone surrogate, and a full target leaves the next character unread.
 */
#include "core/codeconverter.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
  std::u16string in;
  ByteString out;
  ConversionResult result;
};

TEST(CodeConverter, AppendsUtf8) {
  const Utf8Case cases[] = {
      {u"\u5B78", {0xE5, 0xAD, 0xB8}, CONV_OK},
      {u"\U00020000", {0xF0, 0xA0, 0x80, 0x80}, CONV_OK},
      {u"A\u00E9", {0x41, 0xC3, 0xA9}, CONV_OK},
      {std::u16string{char16_t(0xD840), u'A'}, {0xED, 0xA1, 0x80, 0x41}, CONV_OK},  // lone high
      {std::u16string{char16_t(0xDC00)}, {0xED, 0xB0, 0x80}, CONV_OK},              // lone low
      {std::u16string{u'\u7532', char16_t(0xD840)}, {0xE7, 0x94, 0xB2}, CONV_SOURCE_EXHAUSTED},
  };
  for (const auto& c : cases) {
    ByteString out;
    EXPECT_EQ(Utf16AppendUtf8(c.in, out, CONV_LENIENT), c.result);
    EXPECT_EQ(out, c.out);
  }
}

TEST(CodeConverter, AppendKeepsEarlierBytes) {
  ByteString out{'x', 'y'};
  Utf16AppendUtf8(u"\u5B78", out, CONV_LENIENT);
  EXPECT_EQ(out, (ByteString{'x', 'y', 0xE5, 0xAD, 0xB8}));
}

TEST(CodeConverter, CodePointsStrictLenientAndFullTarget) {
  const std::u16string lone{u'\u7532', char16_t(0xDC00), u'\u4E59'};
  uint32_t buf[4];
  const char16_t* src = lone.data();
  uint32_t* dst = buf;
  EXPECT_EQ(Utf16ToCodePoints(&src, lone.data() + lone.size(), &dst, buf + 4, CONV_STRICT),
            CONV_SOURCE_ILLEGAL);
  // Strict mode stops at the lone low surrogate: one unit is read and one code point written.
  EXPECT_EQ(src - lone.data(), 1);
  EXPECT_EQ(dst - buf, 1);

  src = lone.data();
  dst = buf;
  EXPECT_EQ(Utf16ToCodePoints(&src, lone.data() + lone.size(), &dst, buf + 4, CONV_LENIENT), CONV_OK);
  EXPECT_EQ(dst - buf, 3);
  EXPECT_EQ(buf[1], 0xDC00u);

  const std::u16string pair = u"\U00020000\u7532";
  src = pair.data();
  dst = buf;
  // With room for one code point, the pair is read as two units, and U+7532 is left.
  EXPECT_EQ(Utf16ToCodePoints(&src, pair.data() + pair.size(), &dst, buf + 1, CONV_LENIENT),
            CONV_TARGET_EXHAUSTED);
  EXPECT_EQ(buf[0], 0x20000u);
  EXPECT_EQ(src - pair.data(), 2);
}

TEST(CodeConverter, RoundTripsThroughUtf8) {
  const std::u16string s = u"學而時習之\U00020001、A";
  // The string includes a supplementary-plane character, which takes a surrogate pair.
  EXPECT_EQ(tenseki::Utf8ToUtf16(tenseki::Utf16ToUtf8(s)), s);
}

}  // namespace
