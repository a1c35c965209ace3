// Folder-layout texts in other encodings: the same data set from each, errors
// at bytes not valid in the encoding, and the guess named for a non-UTF-8 file.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

#include "builder/corpus.h"
#include "support.h"

using namespace tenseki;
using namespace tenseki::builder;
using namespace tenseki::test;

namespace {

// UTF-8 text in the iconv encoding `to`, converted independently of the builder.
std::string Encode(const std::string& utf8, const char* to) {
  // Opens a converter from UTF-8 into `to`; a failed open is recorded as a test failure that names
  // the encoding.
  iconv_t cd = iconv_open(to, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
  // Allows four output bytes per input byte plus eight, which covers UTF-16, Big5 and GB18030,
  // none of which uses more than four bytes per character; the unused tail is cut after
  // conversion.
  std::string out(utf8.size() * 4 + 8, '\0');
  // POSIX iconv takes the input as char**, so the const has to be cast away.
  char* in = const_cast<char*>(utf8.data());
  char* at = out.data();
  size_t inLeft = utf8.size(), outLeft = out.size();
  // iconv moves `in` and `at` forward and lowers both counts; a result of (size_t)-1 means some
  // input was not converted, for example 𠀀, which has no form in BIG5.
  EXPECT_NE(iconv(cd, &in, &inLeft, &at, &outLeft), static_cast<size_t>(-1)) << to;
  iconv_close(cd);
  // Keeps only the bytes written: the buffer size minus what is left in `outLeft`.
  out.resize(out.size() - outLeft);
  return out;
}

// Uses a title line, a byline, an annotation in braces and a blank line, so every encoding case
// carries each kind of mark-up.
const char kVolume[] =
    "# 學而第一\n"
    "@ 論語\n"
    "子曰：「學而時習之，不亦說乎？{說音悅}\n"
    "有朋自遠方來，不亦樂乎？」\n"
    "\n"
    "人不知而不慍，不亦君子乎？\n";

// Category, book and volume folders; the volume's file name is what the error tests look for in
// messages.
const char kVolumeFile[] = "經部/論語/01 學而.txt";

// Builds the volume's bytes with tenseki-cli; the result and the data set's
// text and catalogue as the CLI shows them.
struct Built {
  CliResult build;
  std::string text, catalogue;
};
// Writes `bytes` as the only volume and builds it without variants; the text and catalogue are
// read only when the build exits with 0 and are otherwise left empty.
Built BuildBytes(const TempDir& dir, const std::string& bytes, const std::vector<std::string>& options) {
  WriteTree(dir.File("texts"), {{kVolumeFile, bytes}});
  std::vector<std::string> args = {"build", "--folder", dir.File("texts"), "--out", dir.File("out"),
                                   "--quiet", "--no-variants"};
  // Appends the caller's options after the fixed ones, so a case can add --encoding.
  args.insert(args.end(), options.begin(), options.end());
  Built b;
  b.build = Cli(args);
  if (b.build.status == 0) {
    b.text = Cli({"text", "--data", dir.File("out")}).out;
    b.catalogue = Cli({"catalogue", "--data", dir.File("out")}).out;
  }
  return b;
}

// Builds plain UTF-8 as the reference; every encoded case must then give exactly the same text and
// catalogue output.
TEST(FolderEncoding, SameDataSetFromEveryEncoding) {
  const std::string text = kVolume;
  TempDir base;
  const Built expected = BuildBytes(base, text, {});
  ASSERT_EQ(expected.build.status, 0) << expected.build.err;
  ASSERT_NE(expected.text.find("學而時習之"), std::string::npos) << expected.text;
  ASSERT_NE(expected.catalogue.find("學而"), std::string::npos) << expected.catalogue;

  std::string crlf;
  // Makes a copy with every "\n" replaced by "\r\n", so some cases also check CRLF line ends
  // together with an encoding.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
  } cases[] = {
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + text, {}},
      {"UTF-8 with BOM, named", "\xEF\xBB\xBF" + text, {"--encoding", "utf-8"}},
      {"UTF-16LE with BOM", "\xFF\xFE" + Encode(text, "UTF-16LE"), {}},
      {"UTF-16BE with BOM", "\xFE\xFF" + Encode(crlf, "UTF-16BE"), {}},
      {"UTF-16LE with BOM, named", "\xFF\xFE" + Encode(text, "UTF-16LE"), {"--encoding", "utf-16le"}},
      {"UTF-16BE, named", Encode(text, "UTF-16BE"), {"--encoding=UTF-16BE"}},
      {"GB18030", Encode(crlf, "GB18030"), {"--encoding", "gb18030"}},
      {"Big5", Encode(text, "BIG5"), {"--encoding", "big5"}},
  };
  // Each case gets a fresh directory, so no output from an earlier case remains.
  for (const Case& c : cases) {
    TempDir dir;
    const Built b = BuildBytes(dir, c.bytes, c.options);
    ASSERT_EQ(b.build.status, 0) << c.name << ": " << b.build.err;
    EXPECT_EQ(b.text, expected.text) << c.name;
    EXPECT_EQ(b.catalogue, expected.catalogue) << c.name;
  }
}

// Whether the first `size` bytes end inside a character.
bool EndsInsideCharacter(const std::string& bytes, size_t size, const char* from) {
  // Returns false when there is nothing past `size`. Otherwise it converts only the first `size`
  // bytes, and iconv's EINVAL means those bytes end in the middle of a multibyte sequence.
  if (bytes.size() <= size) return false;
  iconv_t cd = iconv_open("UTF-8", from);
  std::string out(size * 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  char* at = out.data();
  size_t inLeft = size, outLeft = out.size();
  const bool cut = iconv(cd, &in, &inLeft, &at, &outLeft) == static_cast<size_t>(-1) && errno == EINVAL;
  iconv_close(cd);
  return cut;
}

// A character across the border of the chunks the file is read in (64 KiB)
// comes out whole, and so do the lines.
TEST(FolderEncoding, CharacterAcrossChunkBorder) {
  std::string lines;
  // Each line ends with 𠀀, which lies outside the BMP: a surrogate pair in UTF-16 and four bytes
  // in GB18030.
  for (int line = 0; line < 2000; ++line) lines += "學而時習之不亦說乎有朋自遠方來不亦樂乎人不知而不慍𠀀\n";
  struct Case {
    const char* iconvName;
    TextEncoding encoding;
    std::string bom;
  } cases[] = {
      {"GB18030", TextEncoding::Gb18030, ""},
      {"BIG5", TextEncoding::Big5, ""},
      {"UTF-16LE", TextEncoding::Utf16Le, ""},
      {"UTF-16BE", TextEncoding::Auto, "\xFE\xFF"},
  };
  for (const Case& c : cases) {
    std::string body = lines;
    // 𠀀 is four bytes in UTF-8, so replace(at, 4, …) swaps the whole character for 君.
    if (c.encoding == TextEncoding::Big5)  // no character outside the BMP
      for (size_t at; (at = body.find("𠀀")) != std::string::npos;) body.replace(at, 4, "君");
    // ASCII in front until a character straddles the border.
    std::string source, bytes;
    // Adds one 'a' at a time, up to 64, and re-encodes each time. Each 'a' shifts every later byte
    // by 1 in GB18030 or Big5 and by 2 in UTF-16, until byte 65536 falls inside a character.
    for (std::string prefix; prefix.size() < 64 && !EndsInsideCharacter(bytes, 1 << 16, c.iconvName);) {
      prefix += 'a';
      source = prefix + body;
      bytes = c.bom + Encode(source, c.iconvName);
    }
    // Fails the case if no prefix put a character across the border.
    ASSERT_TRUE(EndsInsideCharacter(bytes, 1 << 16, c.iconvName)) << c.iconvName;
    TempDir dir;
    WriteTree(dir.File("texts"), {{kVolumeFile, bytes}});
    Collection collection;
    std::string error;
    // Calls the reader directly with the encoding. The UTF-16BE case passes Auto and a BOM, so the
    // encoding comes from the BOM.
    ASSERT_TRUE(ReadFolderLayout(dir.File("texts"), collection, &error, nullptr, 0, c.encoding))
        << c.iconvName << ": " << error;
    const Volume& v = collection.categories.at(0).books.at(0).volumes.at(0);
    // There is no title and no blank line, so all 2000 lines form one item with one paragraph.
    ASSERT_EQ(v.items.size(), 1u);
    ASSERT_EQ(v.items[0].paras.size(), 1u);
    // The paragraph keeps the line breaks between lines but not the one after the last line.
    source.pop_back();  // the last line break
    EXPECT_TRUE(v.items[0].paras[0].runs.at(0).text == source) << c.iconvName;
  }
}

// Bytes not valid in the encoding stop the build with the file and line.
TEST(FolderEncoding, InvalidBytesNameFileAndLine) {
  const std::string line1 = "子曰學而時習之\n", line2 = "不亦說乎";
  struct Case {
    std::string bytes;
    std::vector<std::string> options;
    const char* error;
  } cases[] = {
      {line1 + line2 + "\xE5\xAD\n", {}, ":2: not valid UTF-8"},
      {line1 + line2 + std::string("\x00\n", 2), {}, ":2: not UTF-8 text (a NUL byte)"},
      {Encode(line1 + line2, "GB18030") + "\x81\x20\n", {"--encoding", "gb18030"}, ":2: not valid GB18030"},
      {Encode(line1 + line2, "GB18030") + "\x81", {"--encoding", "gb18030"}, ":2: not valid GB18030 (byte 23)"},
      {Encode(line1 + line2, "BIG5") + "\xFF\n", {"--encoding", "big5"}, ":2: not valid Big5"},
      {"\xFF\xFE" + Encode(line1 + line2, "UTF-16LE") + std::string("\x00\xDC", 2), {},
       ":2: not valid UTF-16LE"},
      {Encode(line1 + line2, "UTF-16BE") + std::string("\xDC\x00", 2), {"--encoding", "utf-16be"},
       ":2: not valid UTF-16BE"},
      {Encode(line1 + line2, "UTF-16LE") + "x", {"--encoding", "utf-16le"}, ":2: not valid UTF-16LE (byte 24)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const Built b = BuildBytes(dir, c.bytes, c.options);
    // A build failure exits with 1; usage errors exit with 2, as the last test shows.
    EXPECT_EQ(b.build.status, 1) << c.error;
    // Offsets are counted from zero. In GB18030, line1 is 7×2+1=15 bytes and line2 is 4×2=8, so
    // the lone 0x81 is at byte 23; in UTF-16LE, 12 units make 24 bytes, so the "x" is at byte 24.
    EXPECT_NE(b.build.err.find("01 學而.txt" + std::string(c.error)), std::string::npos) << b.build.err;
    // None of these failures may add a guess at the encoding.
    EXPECT_EQ(b.build.err.find("looks like"), std::string::npos) << b.build.err;
  }
}

// Without --encoding, a file that is not UTF-8 fails naming its likely encoding.
TEST(FolderEncoding, NamesTheLikelyEncoding) {
  const std::string text = kVolume;
  std::string preface;  // plain ASCII past the first few KB
  // 300 lines of 19 bytes give 5700 ASCII bytes, so the guess has to look past the start of the
  // file.
  for (int i = 0; i < 300; ++i) preface += "Analects, book one\n";
  const std::pair<std::string, const char*> cases[] = {
      {Encode(text, "GB18030"), "GB18030; try --encoding gb18030)"},
      {Encode(text, "BIG5"), "Big5; try --encoding big5)"},
      {preface + Encode(text, "GB18030"), "GB18030; try --encoding gb18030)"},
      {preface + Encode(text, "BIG5"), "Big5; try --encoding big5)"},
      {Encode(text, "UTF-16LE"), "UTF-16LE; try --encoding utf-16le)"},
      {Encode(text, "UTF-16BE"), "UTF-16BE; try --encoding utf-16be)"},
  };
  for (const auto& [bytes, hint] : cases) {
    TempDir dir;
    const Built b = BuildBytes(dir, bytes, {});
    EXPECT_EQ(b.build.status, 1) << hint;
    EXPECT_NE(b.build.err.find(std::string("01 學而.txt:")), std::string::npos) << b.build.err;
    // Each hint ends with ")", so this checks the whole "(it looks like …; try --encoding …)"
    // clause.
    EXPECT_NE(b.build.err.find(std::string("(it looks like ") + hint), std::string::npos) << b.build.err;
  }
  // Text of a single-byte encoding fits neither: no guess.
  TempDir dir;
  // These are Latin-1 accented letters; the message must end right after "not valid UTF-8", with
  // no guess.
  const Built b = BuildBytes(dir, "Caf\xE9 na\xEFve r\xE9sum\xE9\n", {});
  EXPECT_EQ(b.build.status, 1);
  EXPECT_NE(b.build.err.find("not valid UTF-8\n"), std::string::npos) << b.build.err;
}

TEST(FolderEncoding, OptionErrorsAreUsageErrors) {
  // The cases are an unknown encoding name, an empty one, and --encoding with a source other than
  // --folder.
  const std::vector<std::string> cases[] = {
      {"--folder", "texts", "--encoding", "latin1"},
      {"--folder", "texts", "--encoding", ""},
      {"--chinese-poetry", "pkg", "--encoding", "gb18030"},
  };
  for (const auto& options : cases) {
    std::vector<std::string> args = {"build", "--out", "out"};
    args.insert(args.end(), options.begin(), options.end());
    CliResult r = Cli(args);
    // options[3] is the value given to --encoding; it labels the failing case.
    EXPECT_EQ(r.status, 2) << options[3];
    EXPECT_NE(r.err.find("--encoding"), std::string::npos) << r.err;
  }
}

}  // namespace
