// Argument parsing and the commands of tenseki-cli (internal to tools/).
// Commands write to the streams given and throw CliError for the user.
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class CIndex;

namespace tenseki::scholar {
struct ResultRow;
}

namespace tenseki::cli {

// A failure the user must see: one line, and the exit status.
struct CliError : std::runtime_error {
  CliError(const std::string& what, int status) : std::runtime_error(what), status(status) {}
  int status;
};
[[noreturn]] inline void Fail(const std::string& what) { throw CliError(what, 1); }
[[noreturn]] inline void Usage(const std::string& what) { throw CliError(what, 2); }

struct Option {
  const char* name;  // without "--"
  bool value;        // takes a value ("--name VALUE" or "--name=VALUE")
};

struct Args {
  std::string command;
  std::map<std::string, std::string> values;        // the last value of each option
  std::map<std::string, std::vector<std::string>> lists;  // every value, in order
  std::set<std::string> flags;
  std::vector<std::string> positional;

  bool Has(const std::string& flag) const { return flags.count(flag) > 0; }
  std::string Value(const std::string& name, const std::string& fallback = {}) const;
  // A value as a non-negative integer; Usage() when it is not one.
  uint32_t Number(const std::string& name) const;
};

// Parses the arguments after the command; Usage() on an unknown option or a
// missing value. "--" ends the options.
Args ParseArgs(const std::string& command, const std::vector<std::string>& args,
               const std::vector<Option>& options);

// The data folder: --data, or the program folder.
std::string DataFolder(const Args& args);

// search --format/--concordance (cli_table.cpp): whether the table is wanted,
// and the table of the rows (each page's first occurrence in context, or every
// occurrence) for the query text the search left in `query`.
using scholar::ResultRow;
bool WantsTable(const Args& args);
void WriteSearchTable(const Args& args, CIndex& index, const std::u16string& query,
                      int32_t scope, bool variants, const std::vector<ResultRow>& rows,
                      std::ostream& out);
// The search options every reading command takes as the reader does: matches
// span no break unless --cross-punctuation; --within-piece as given.
void ApplySearchOptions(const Args& args, CIndex& index);
// search --near N: the distance, 0 when the option is not given.
uint32_t NearDistance(const Args& args);

int CommandBuild(const Args& args, std::ostream& out, std::ostream& err);
int CommandSearch(const Args& args, std::ostream& out, std::ostream& err);
int CommandRender(const Args& args, std::ostream& out, std::ostream& err);
int CommandPage(const Args& args, std::ostream& out, std::ostream& err);
int CommandText(const Args& args, std::ostream& out, std::ostream& err);
int CommandInfo(const Args& args, std::ostream& out, std::ostream& err);
int CommandCatalogue(const Args& args, std::ostream& out, std::ostream& err);
int CommandVerify(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace tenseki::cli
