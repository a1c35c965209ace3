/*
 * Entry point of tenseki-cli. RunCli looks the first argument up in a static table of commands,
 * each holding its accepted options, help text and handler. ParseArgs then checks the remaining
 * arguments against that command's options and turns them into flags, last values and per-option
 * lists, and the handler reads them through Args. CommandBuild turns its Args into build options,
 * runs the build with SIGTERM and SIGINT caught, and prints a summary. RunCli silences the core's
 * message handler for the call, and turns CliError and other exceptions into a message on err and
 * an exit status.
 */
#include "tools/cli.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <iostream>
#include <new>

#include "builder/builder.h"
#include "builder/interrupt.h"
#include "platform/os/message.h"
#include "tools/cli_internal.h"

#ifndef TENSEKI_VERSION
// Used only when the build defines no version; --version and -V print it.
#define TENSEKI_VERSION "0.0.0"
#endif

namespace tenseki::cli {

namespace {

// Printed for --help, -h or help as the first argument; each command's own text lives in
// Commands().
const char kUsage[] =
    "Usage: tenseki-cli COMMAND [OPTIONS]\n"
    "\n"
    "Builds a Tenseki data set, and searches, renders and inspects one.\n"
    "\n"
    "Commands:\n"
    "  build      build a data set from the chinese-poetry package or a folder of texts\n"
    "  search     run a query as the reader does and list the hit pages\n"
    "  render     print the hit page of a record with every occurrence marked\n"
    "  page       print a record's stored page\n"
    "  text       print the indexed characters of records (JSON lines)\n"
    "  info       figures of a data set\n"
    "  catalogue  the contents tree\n"
    "  verify     check every file of a data set\n"
    "\n"
    "Reading commands take --data DIR (default: the program's folder).\n"
    "Options: --help (also after a command), --version.\n";

// One entry of the command table that RunCli searches by exact name.
struct Command {
  const char* name;
  // Each Option pairs a name (without "--") with whether it takes a value; ParseArgs rejects any
  // name not listed here.
  std::vector<Option> options;
  // Printed instead of running the command whenever --help or -h appears before a bare "--".
  const char* help;
  // Receives the parsed arguments and both streams and returns the process exit status.
  int (*run)(const Args&, std::ostream&, std::ostream&);
};

// A function-local static, so the table is built once on first use; RunCli keeps a pointer into
// it, which stays valid because the vector is never changed.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"build",
       {{"out", true}, {"chinese-poetry", true}, {"folder", true}, {"encoding", true}, {"sample", false},
        {"variants", true}, {"opencc", true}, {"no-variants", false}, {"keep-script", false},
        {"page-size", true}, {"quiet", false}, {"verbose", false}, {"progress", false}},
       "Usage: tenseki-cli build --out DIR (--chinese-poetry PACKAGE_DIR [--sample] |\n"
       "                         --folder DIR [--encoding ENCODING])\n"
       "                         [--variants UNIHAN] [--opencc DIR] [--no-variants] [--keep-script]\n"
       "                         [--page-size N] [--quiet] [--verbose] [--progress]\n"
       "\n"
       "Writes a complete data set into DIR: the book store, the three indexes, the\n"
       "catalogue kvr.dir, the variant groups yitizi.txt and the picture Back.gif.\n"
       "DIR is replaced in one step when the build succeeds; on failure an earlier\n"
       "data set in DIR stays as it was. DIR must hold nothing but a data set;\n"
       "a file saved into it while the build runs is kept, with a warning.\n"
       "SIGTERM or Ctrl+C stops the build and removes its temporary folder.\n"
       "\n"
       "Variant groups come from the installed Unihan data (package unicode-data,\n"
       "/usr/share/unicode) and OpenCC tables (package libopencc-data,\n"
       "/usr/share/opencc); the build says which it used. Books written in simplified\n"
       "characters (5 % or more simplified-only characters) are converted to\n"
       "traditional ones with OpenCC, and the build names them.\n"
       "\n"
       "  --chinese-poetry DIR  the unpacked npm package chinese-poetry@2.0.1\n"
       "  --sample              with --chinese-poetry: a few books (the test collection)\n"
       "  --folder DIR          your own texts: category/book/volume.txt (docs/folder-layout.md)\n"
       "  --encoding ENCODING   with --folder: the texts' encoding, utf-8 (the default; UTF-16\n"
       "                        with a byte-order mark is read too), gb18030, big5, utf-16le\n"
       "                        or utf-16be; file and folder names stay UTF-8\n"
       "  --variants UNIHAN     Unihan_Variants.txt[.bz2], or a folder of Unihan files,\n"
       "                        instead of the installed ones\n"
       "  --opencc DIR          a folder of OpenCC tables (NAME.ocd2 or NAME.txt) instead\n"
       "                        of the installed ones\n"
       "  --no-variants         no variant groups\n"
       "  --keep-script         keep books in simplified characters as they are\n"
       "  --page-size N         characters per page at most (default 400)\n"
       "  --quiet               no progress bar\n"
       "  --verbose             the time each stage took\n"
       "  --progress            one line per stage (\"stage<TAB>LABEL\") and per whole\n"
       "                        percentage of it (\"percent<TAB>N\") on stdout, as they come\n",
       CommandBuild},
      {"search",
       {{"data", true}, {"or", false}, {"scope", true}, {"variants", false}, {"no-variants", false},
        {"range", true}, {"raw", false}, {"json", false}, {"format", true}, {"concordance", false},
        {"context", true}, {"order", true}, {"not", true}, {"near", true}, {"cross-punctuation", false},
        {"within-piece", false}, {"bom", false}, {"exclude-form", true}},
       "Usage: tenseki-cli search [--data DIR] [--or] [--scope whole|main|notes]\n"
       "                          [--variants|--no-variants] [--range SLOT] [--raw] [--json]\n"
       "                          [--format csv|tsv [--bom] [--context N] [--concordance [--order O]]]\n"
       "                          [--not KEYWORD]... [--near N] [--within-piece]\n"
       "                          [--cross-punctuation] [--exclude-form CHAR]... KEYWORD...\n"
       "\n"
       "Runs the query as the reader's search panel does: the keywords joined by\n"
       "spaces, all required (or any with --or), every occurrence counted, variant\n"
       "characters on unless --no-variants. \"?\" stands for one character, \"*\" for\n"
       "up to 300.\n"
       "\n"
       "A match of two or more characters spans no sentence or clause mark\n"
       "(。，、；：！？ and the like), line end or piece (poem, chapter) boundary,\n"
       "as in the reader, when the data set records them.\n"
       "\n"
       "Prints one row per hit page, sorted by page number: category, book, volume,\n"
       "page, record, count (tab-separated), and, when the data set records its\n"
       "pieces, the author, title and locator of each piece the hits fall in\n"
       "(several joined by \"；\"); then \"# pages N occurrences M\".\n"
       "  --range SLOT  only hits inside this catalogue node (see the catalogue command)\n"
       "  --raw         the hit list as the index gives it: \"record<TAB>count\" lines\n"
       "  --json        {\"query\",\"pages\",\"occurrences\",\"hits\":[...]}, each hit with\n"
       "                its \"pieces\" ({number, title, author, locator}); with --raw\n"
       "                {\"records\":[...],\"counts\":[...]}\n"
       "  --format csv|tsv  a table in UTF-8 with a header record: category, book,\n"
       "                volume, page, count and each page's first occurrence in\n"
       "                context (left, hit, right), found as the hit page marks it\n"
       "  --context N   characters of context either side (default 10)\n"
       "  --concordance every occurrence, one record each, with its anchor number\n"
       "                (tsv unless --format says otherwise)\n"
       "  --order O     concordance order: collection (default), left, right or hit\n"
       "  --not KEYWORD leave out the pages that hold this keyword (repeatable; same\n"
       "                scope, variants and range as the query; counts unchanged)\n"
       "  --near N      every keyword within N characters (1..300) of an occurrence of\n"
       "                the first, in either order: the distance between the indexed\n"
       "                characters where the two occurrences start, 1..N; counts the\n"
       "                first keyword's occurrences that have every other one near\n"
       "  --within-piece --near and --not within one piece: the distance is taken and\n"
       "                an occurrence dropped only within its own poem or chapter\n"
       "  --cross-punctuation  matches may span punctuation, line ends and pieces\n"
       "  --bom         --format csv|tsv begins with a UTF-8 byte-order mark\n"
       "  --exclude-form CHAR  leave this form out of the variant groups (repeatable):\n"
       "                云 with --exclude-form 雲 finds 云's group without 雲 (not\n"
       "                with --near, which keeps whole groups)\n",
       CommandSearch},
      {"render",
       {{"data", true}, {"record", true}, {"scope", true}, {"variants", false}, {"no-variants", false},
        {"cross-punctuation", false}, {"exclude-form", true}},
       "Usage: tenseki-cli render [--data DIR] --record N [--scope whole|main|notes]\n"
       "                          [--variants|--no-variants] [--cross-punctuation]\n"
       "                          [--exclude-form CHAR]... KEYWORD...\n"
       "\n"
       "Prints the hit page of record N (an HTML document) with every occurrence of the\n"
       "keywords marked and numbered, as the reader shows a chosen hit; the number of\n"
       "anchors goes to stderr as \"anchors: K\".\n",
       CommandRender},
      {"page",
       {{"data", true}, {"record", true}},
       "Usage: tenseki-cli page [--data DIR] --record N\n"
       "\n"
       "Prints the stored page of record N, unscrambled, byte for byte.\n",
       CommandPage},
      {"text",
       {{"data", true}, {"record", true}},
       "Usage: tenseki-cli text [--data DIR] [--record N]\n"
       "\n"
       "Prints one JSON line per record (or only record N):\n"
       "{\"record\",\"page\",\"whole\",\"main\",\"notes\"} with each scope's indexed characters,\n"
       "exactly the text the indexes were built from.\n",
       CommandText},
      {"info",
       {{"data", true}, {"json", false}},
       "Usage: tenseki-cli info [--data DIR] [--json]\n"
       "\n"
       "Figures of the data set: records, bytes, slots used and blocks per index,\n"
       "variant groups, catalogue entries.\n",
       CommandInfo},
      {"catalogue",
       {{"data", true}, {"json", false}},
       "Usage: tenseki-cli catalogue [--data DIR] [--json]\n"
       "\n"
       "The contents tree: one line per node with its slot (for search --range), its\n"
       "records and its pages.\n",
       CommandCatalogue},
      {"verify",
       {{"data", true}},
       "Usage: tenseki-cli verify [--data DIR]\n"
       "\n"
       "Checks every file of the data set: the store's directory and contents, every\n"
       "posting list of the three indexes (decoded and compared with the pages' text),\n"
       "the variant groups and the catalogue. Exits with 1 and a report when anything\n"
       "is wrong.\n",
       CommandVerify},
  };
  return commands;
}

}  // namespace

// An option given with an empty value (--data=) yields "" rather than the fallback; callers that
// must tell empty from absent check values.count(name).
std::string Args::Value(const std::string& name, const std::string& fallback) const {
  auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

// Accepts 1 to 10 decimal digits with no sign. The length cap keeps std::stoull within range, so
// "4294967296" passes the length check and then fails the UINT32_MAX test. Leading zeros are
// allowed: "007" gives 7.
uint32_t Args::Number(const std::string& name) const {
  const std::string v = Value(name);
  if (v.empty() || v.size() > 10 || v.find_first_not_of("0123456789") != std::string::npos ||
      std::stoull(v) > UINT32_MAX)
    Usage("--" + name + " needs a number, not \"" + v + "\"");
  return static_cast<uint32_t>(std::stoull(v));
}

// Anything not starting with "--" is positional, including "-h", "-" and "", as is everything
// after a bare "--". For a value option, values keeps the last occurrence and lists keeps every
// one in order, which repeatable options such as --not and --exclude-form rely on.
Args ParseArgs(const std::string& command, const std::vector<std::string>& args,
               const std::vector<Option>& options) {
  Args out;
  out.command = command;
  bool optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnd || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      out.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    std::string name = a.substr(2), value;
    bool inlineValue = false;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      inlineValue = true;
    }
    const Option* spec = nullptr;
    // A linear scan over a handful of options; with unique names at most one matches.
    for (const Option& o : options)
      if (name == o.name) spec = &o;
    if (!spec)
      Usage("unknown option --" + name + " for " + command + " (see tenseki-cli " + command + " --help)");
    // A repeated flag is harmless because flags is a set.
    if (!spec->value) {
      if (inlineValue) Usage("--" + name + " takes no value");
      out.flags.insert(name);
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) Usage("--" + name + " needs a value");
      // The next argument is taken verbatim even if it looks like an option, so "--out --quiet"
      // makes "--quiet" the output folder.
      value = args[++i];
    }
    out.values[name] = value;
    out.lists[name].push_back(value);
  }
  return out;
}

std::string ProgramFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so the path is built from its returned length; any failure
  // falls back to the current folder ".".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.find_last_of('/');
  // "/opt/t/tenseki-cli" gives "/opt/t", while "/tenseki-cli" gives "/" rather than an empty
  // string.
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string DataFolder(const Args& args) {
  std::string folder = args.Value("data");
  // An explicitly empty --data is an error instead of silently falling back to the program's
  // folder.
  if (args.values.count("data") && folder.empty()) Usage("--data needs a folder");
  return folder.empty() ? ProgramFolder() : folder;
}

// Checks option combinations before any work starts, so a usage error never touches the output
// folder.
int CommandBuild(const Args& args, std::ostream& out, std::ostream& err) {
  builder::BuildOptions options;
  options.out = args.Value("out");
  options.poetryDir = args.Value("chinese-poetry");
  options.folderDir = args.Value("folder");
  options.sample = args.Has("sample");
  options.unihanPath = args.Value("variants");
  options.openccDir = args.Value("opencc");
  options.variants = !args.Has("no-variants");
  options.keepScript = args.Has("keep-script");
  options.progress = !args.Has("quiet");
  if (args.Has("progress"))
    options.progressLine = [&out](const std::string& line) { out << line << "\n" << std::flush; };
  if (!args.positional.empty()) Usage("build takes no arguments besides its options");
  if (options.out.empty()) Usage("build needs --out DIR");
  // Both sources given or neither gives equal empty() results, so exactly one must be set.
  if (options.poetryDir.empty() == options.folderDir.empty())
    Usage("build needs either --chinese-poetry DIR or --folder DIR");
  if (options.sample && options.poetryDir.empty()) Usage("--sample goes with --chinese-poetry");
  // values.count rather than Value, because an empty --encoding= must still be checked and
  // rejected.
  if (args.values.count("encoding")) {
    if (options.folderDir.empty()) Usage("--encoding goes with --folder");
    if (!builder::ParseEncodingName(args.Value("encoding"), options.encoding))
      Usage("--encoding must be utf-8, gb18030, big5, utf-16le or utf-16be, not \"" + args.Value("encoding") +
            "\"");
  }
  if (!options.variants && (args.values.count("variants") || args.values.count("opencc")))
    Usage("--no-variants goes with neither --variants nor --opencc");
  if (args.values.count("variants") && options.unihanPath.empty()) Usage("--variants needs a file or folder");
  if (args.values.count("opencc") && options.openccDir.empty()) Usage("--opencc needs a folder");
  if (args.values.count("page-size")) {
    // Number has already rejected non-digits and values past 32 bits; this narrows the range to
    // 20..20000.
    options.pageBudget = args.Number("page-size");
    if (options.pageBudget < 20 || options.pageBudget > 20000) Usage("--page-size must be 20..20000");
  }
  builder::BuildReport report;
  std::string error;
  bool ok = false;
  int signal = 0;
  {
    // SIGTERM and SIGINT stop the build, which removes its temporary folder;
    // the program then ends by the same signal (a build that had already
    // finished is kept).
    builder::InterruptHandlers handlers;
    ok = builder::BuildDataSet(options, report, &error);
    // Read before the block closes, while the handlers object still exists; zero means no signal
    // arrived.
    signal = handlers.Signal();
  }
  // A signal that arrives after a successful build is ignored here, and the finished data set is
  // reported as usual.
  if (signal && !ok) {
    err << "tenseki-cli: build interrupted; " << options.out << " is as it was\n";
    err.flush();
    std::raise(signal);
    // Reached only if raising the signal returns, for example when the signal is ignored or a
    // handler returns.
    return kExitFailure;
  }
  // Warnings are written before a failure is reported, so a failed build still shows them.
  for (const std::string& w : report.warnings) err << "tenseki-cli: warning: " << w << "\n";
  if (!ok) Fail("build failed: " + error);
  // What the build decided, once it has succeeded (a failure says one line).
  for (const std::string& n : report.notes) err << "tenseki-cli: " << n << "\n";
  // snprintf writes at most 511 characters and a terminator, so an overlong summary, such as one
  // with a very long out path, is cut short rather than overrunning.
  char line[512];
  std::snprintf(line, sizeof line,
                "Built %s: %u pages, %llu characters (%llu in annotations), %u categories, %u books, "
                "%u volumes, %u variant groups, %.1f MB, %.1f s\n",
                options.out.c_str(), report.pages, static_cast<unsigned long long>(report.characters),
                static_cast<unsigned long long>(report.noteCharacters), report.categories, report.books,
                report.volumes, report.groups, static_cast<double>(report.bytes) / 1e6, report.seconds);
  out << line;
  // Variant statistics are shown only when the build used variant sources, so --verbose with
  // --no-variants skips them.
  if (args.Has("verbose") && !report.variantSources.empty()) {
    const builder::VariantGroupStats& v = report.variantStats;
    std::snprintf(line, sizeof line,
                  "  variant groups: %zu (%zu of one character); %zu classes of characters that find each "
                  "other; %zu forms, %zu of them one-way, %zu joined to the one character they stand for; "
                  "left out: %zu relations past the class size, %zu joining distinct words; %zu cycles\n",
                  v.groups, v.singletons, v.classes, v.forms, v.oneWay, v.alone, v.skippedByCap,
                  v.skippedDistinct, v.cycles);
    out << line;
  }
  if (args.Has("verbose"))
    for (const auto& s : report.stages) {
      // Each stage's wall time and CPU time, in the order the report lists the stages.
      std::snprintf(line, sizeof line, "  %6.2f s (%6.2f s CPU)  %s\n", s.wall, s.cpu, s.name.c_str());
      out << line;
    }
  return kExitOk;
}

// RunCli writes only to the streams it is given, which lets the tests run it in process and
// compare what it prints.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The core's own messages (meant for message boxes) are replaced by ours.
  platform::SetMessageHandler([](std::string_view) {});
  int status = kExitOk;
  try {
    // Usage reports here land in the CliError handler below, which prints the message and returns
    // its status.
    if (args.empty()) Usage("no command given (see tenseki-cli --help)");
    const std::string& first = args[0];
    if (first == "--version" || first == "-V") {
      out << "tenseki-cli " << TENSEKI_VERSION << "\n";
    } else if (first == "--help" || first == "-h" || first == "help") {
      out << kUsage;
    } else {
      const Command* command = nullptr;
      // Names are matched exactly; abbreviations and different letter case are unknown commands.
      for (const Command& c : Commands())
        if (first == c.name) command = &c;
      if (!command) Usage("unknown command \"" + first + "\" (see tenseki-cli --help)");
      std::vector<std::string> rest(args.begin() + 1, args.end());
      bool help = false;
      // Help is looked for only up to "--", so "search -- --help" searches for the literal keyword
      // instead of printing help.
      for (const std::string& a : rest) {
        if (a == "--") break;
        help |= a == "--help" || a == "-h";
      }
      // Help is printed without calling ParseArgs, so it is shown even when other options would be
      // rejected.
      if (help)
        out << command->help;
      else
        status = command->run(ParseArgs(command->name, rest, command->options), out, err);
    }
  } catch (const CliError& e) {
    err << "tenseki-cli: " << e.what() << "\n";
    status = e.status;
  } catch (const std::bad_alloc&) {
    err << "tenseki-cli: out of memory\n";
    status = kExitFailure;
  } catch (const std::exception& e) {
    err << "tenseki-cli: " << e.what() << "\n";
    status = kExitFailure;
  }
  // Also runs after a caught exception, so partial output reaches the stream before the status is
  // returned.
  out.flush();
  // Installs an empty handler so the silent one set at the start does not outlive this call.
  platform::SetMessageHandler({});
  return status;
}

}  // namespace tenseki::cli
