// SQLite FTS5 with the trigram tokenizer, in-process: one database per scope,
// rowid = record + 1. Phrases of three or more characters go through MATCH,
// with the occurrence count from an auxiliary function; everything else is a
// LIKE or GLOB, forced to a scan when it has no three-character literal run
// (through the trigram index such a pattern silently finds nothing).
#include <sqlite3.h>

#include <filesystem>

#include "bench/peers/engine.h"
#include "core/codeconverter.h"
#include "core/index.h"

namespace tenseki::bench {

namespace {

// hits(t): the number of phrase instances in the current row.
void HitsFunction(const Fts5ExtensionApi* api, Fts5Context* ctx, sqlite3_context* out, int,
                  sqlite3_value**) {
  // Reports how many phrase instances FTS5 found in the current row. A failure of xInstCount turns
  // into an SQL error for the statement.
  int n = 0;
  if (api->xInstCount(ctx, &n) != SQLITE_OK) {
    sqlite3_result_error(out, "xInstCount failed", -1);
    return;
  }
  sqlite3_result_int(out, n);
}

// Obtains the fts5_api pointer by binding a pointer of type "fts5_api_ptr" to SELECT fts5(?1),
// then registers hits() on this connection. It fails when the pointer stays null.
bool RegisterHits(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_pointer(st, 1, &api, "fts5_api_ptr", nullptr);
  sqlite3_step(st);
  sqlite3_finalize(st);
  return api && api->xCreateFunction(api, "hits", nullptr, HitsFunction, nullptr) == SQLITE_OK;
}

// Runs one or more SQL statements. On failure the error carries SQLite's message and the statement
// text, and SQLite's message buffer is freed.
bool Exec(sqlite3* db, const char* sql, std::string* error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    if (error) *error = std::string("sqlite: ") + (msg ? msg : "error") + " in " + sql;
    sqlite3_free(msg);
    return false;
  }
  return true;
}

std::string Utf8Of(uint32_t cp) {
  std::string s;
  AppendUtf8(s, cp);
  return s;
}

class Fts5Engine : public Engine {
 public:
  explicit Fts5Engine(const std::string& data) { m_variants.Load(data); }
  ~Fts5Engine() override {
    for (sqlite3* db : m_db)
      if (db) sqlite3_close(db);
  }
  std::string Name() const override { return "fts5"; }

  bool Build(const std::vector<PageText>& texts, const std::string& folder,
             std::string* error) override {
    std::filesystem::create_directories(folder);
    for (int32_t kind : {INDEX_WHOLE, INDEX_MAIN, INDEX_NOTES}) {
      const std::string path = folder + "/" + ScopeName(kind) + ".db";
      // Any earlier database is removed, so the virtual table is created fresh and not added to an
      // old one.
      std::filesystem::remove(path);
      sqlite3* db = nullptr;
      if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        if (error) *error = path + ": cannot be created";
        sqlite3_close(db);
        return false;
      }
      // Turns off journalling and syncing and puts all inserts into one transaction, which trades
      // crash safety for build speed. Each step runs only if the previous one succeeded.
      bool ok = Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", error) &&
                Exec(db, "CREATE VIRTUAL TABLE t USING fts5(x, tokenize='trigram')", error) &&
                Exec(db, "BEGIN", error);
      sqlite3_stmt* ins = nullptr;
      ok = ok && sqlite3_prepare_v2(db, "INSERT INTO t(rowid, x) VALUES(?1, ?2)", -1, &ins, nullptr) == SQLITE_OK;
      for (size_t i = 0; ok && i < texts.size(); ++i) {
        const PageText& t = texts[i];
        const std::string& x = kind == INDEX_MAIN ? t.main : kind == INDEX_NOTES ? t.notes : t.whole;
        sqlite3_bind_int64(ins, 1, int64_t(t.record) + 1);
        // SQLITE_STATIC is used without copying the text; x refers into texts, which outlives the
        // statement.
        sqlite3_bind_text(ins, 2, x.data(), int(x.size()), SQLITE_STATIC);
        ok = sqlite3_step(ins) == SQLITE_DONE;
        // Resetting the statement after each row lets it be bound again for the next page.
        sqlite3_reset(ins);
        if (!ok && error) *error = std::string("sqlite insert: ") + sqlite3_errmsg(db);
      }
      sqlite3_finalize(ins);
      ok = ok && Exec(db, "COMMIT", error) &&
           Exec(db, "INSERT INTO t(t) VALUES('optimize')", error);
      // The database is closed even after a failure; Open later reopens it read-only.
      sqlite3_close(db);
      if (!ok) return false;
    }
    return true;
  }

  // Opens the three databases read-only into m_db, using the index kind as the array position, so
  // the kinds must fall between 0 and 2. It also registers hits() on each connection.
  bool Open(const std::string& folder, std::string* error) override {
    for (int32_t kind : {INDEX_WHOLE, INDEX_MAIN, INDEX_NOTES}) {
      const std::string path = folder + "/" + ScopeName(kind) + ".db";
      sqlite3*& db = m_db[size_t(kind)];
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
          !RegisterHits(db)) {
        if (error) *error = path + ": cannot be opened";
        return false;
      }
      Exec(db, "PRAGMA cache_size=-262144", nullptr);  // 256 MiB page cache
    }
    return true;
  }

  // Each keyword becomes either a MATCH phrase or a LIKE/GLOB condition. All MATCH phrases go into
  // a single MATCH, joined by AND or OR, and the pattern conditions follow with the same join. For
  // example, a four-character phrase plus a keyword with '?' gives "t MATCH '"…"' AND +x LIKE
  // '%…_…%'".
  bool Run(const BenchQuery& q, PeerAnswer& a, std::string* error) override {
    std::vector<Keyword> kws = ParseKeywords(q.text);
    std::vector<std::string> where;
    std::vector<std::string> matches;
    bool allMatch = true;
    a.exact = true;
    a.how.clear();
    for (const Keyword& k : kws) {
      std::string m;
      if (MatchExpression(k, q.variants, m)) {
        matches.push_back(m);
        continue;
      }
      allMatch = false;
      where.push_back(PatternCondition(k, q.variants, a.exact));
    }
    const char* join = q.join == Join::And ? " AND " : " OR ";
    std::string cond;
    if (!matches.empty()) {
      std::string m;
      for (size_t i = 0; i < matches.size(); ++i) m += (i ? join : "") + matches[i];
      cond = "t MATCH '" + m + "'";
    }
    for (const std::string& w : where) cond += (cond.empty() ? "" : join) + w;
    // hits(t) is selected only when every keyword went through MATCH, because an auxiliary
    // function works only in a full-text query. In every other case the counts stay empty.
    const std::string sql = std::string("SELECT rowid") + (allMatch ? ", hits(t)" : "") +
                            " FROM t WHERE " + cond;
    a.how = sql;
    sqlite3* db = m_db[size_t(q.kind)];
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      if (error) *error = std::string("sqlite: ") + sqlite3_errmsg(db) + " in " + sql;
      return false;
    }
    a.records.clear();
    a.counts.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      // Subtracting 1 turns the rowid back into the record number.
      a.records.push_back(uint32_t(sqlite3_column_int64(st, 0) - 1));
      if (allMatch) a.counts.push_back(uint32_t(sqlite3_column_int(st, 1)));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      if (error) *error = std::string("sqlite: ") + sqlite3_errmsg(db);
      return false;
    }
    return true;
  }

 private:
  // A phrase of three or more characters (in every variant spelling when there
  // are few): MATCH through the trigram index.
  bool MatchExpression(const Keyword& k, bool variants, std::string& out) const {
    // Keywords with a wildcard or fewer than three units fall back to patterns, since the trigram
    // index needs three characters. Variant spellings are multiplied out: classes of 2, 3 and 1
    // members give 6 quoted phrases joined by OR in parentheses.
    if (k.HasWildcard() || k.units.size() < 3) return false;
    std::vector<std::string> spellings{""};
    for (const Unit& u : k.units) {
      std::vector<uint32_t> cls = variants ? m_variants.Of(u.cp) : std::vector<uint32_t>{u.cp};
      // Once the spellings would exceed 64, the keyword gives up on MATCH and becomes a pattern
      // condition.
      if (spellings.size() * cls.size() > 64) return false;
      std::vector<std::string> next;
      for (const std::string& s : spellings)
        for (uint32_t c : cls) next.push_back(s + Utf8Of(c));
      spellings.swap(next);
    }
    out.clear();
    if (spellings.size() > 1) out += "(";
    for (size_t i = 0; i < spellings.size(); ++i) out += (i ? " OR \"" : "\"") + spellings[i] + "\"";
    if (spellings.size() > 1) out += ")";
    return true;
  }

  // LIKE (or GLOB with variant classes); "*" becomes an unbounded gap, so the
  // condition is a superset there.
  std::string PatternCondition(const Keyword& k, bool variants, bool& exact) const {
    // The first pass chooses the syntax and whether the index can be used. Any class with more
    // than one member switches to GLOB and breaks the literal run, and so do '?' and '*'. A '*'
    // also makes the answer inexact. For example, three characters, then '?', then one character
    // give a longest run of 3.
    bool glob = false;
    std::string p;
    size_t run = 0, longest = 0;
    for (const Unit& u : k.units) {
      if (u.kind == Unit::Star) exact = false;
      if (u.kind != Unit::Char) {
        run = 0;
        continue;
      }
      if (variants && m_variants.Of(u.cp).size() > 1) {
        glob = true;
        run = 0;
      } else {
        longest = std::max(longest, ++run);
      }
    }
    for (const Unit& u : k.units) {
      if (u.kind == Unit::Star) p += glob ? "*" : "%";
      else if (u.kind == Unit::Any) p += glob ? "?" : "_";
      else if (glob) {
        std::vector<uint32_t> cls = variants ? m_variants.Of(u.cp) : std::vector<uint32_t>{u.cp};
        if (cls.size() > 1) p += "[";
        for (uint32_t c : cls) p += Utf8Of(c);
        if (cls.size() > 1) p += "]";
      } else {
        p += Utf8Of(u.cp);
      }
    }
    // Through the index only with a literal run of three characters; a class
    // never reaches the index, so GLOB always scans.
    const std::string column = (!glob && longest >= 3) ? "x" : "+x";
    return glob ? column + " GLOB '*" + p + "*'" : column + " LIKE '%" + p + "%'";
  }

  VariantClasses m_variants;
  // One connection per scope, indexed by kind; the destructor closes every connection that was
  // opened.
  sqlite3* m_db[3] = {nullptr, nullptr, nullptr};
};

}  // namespace

std::unique_ptr<Engine> MakeFts5Engine(const std::string& dataFolder) {
  return std::make_unique<Fts5Engine>(dataFolder);
}

}  // namespace tenseki::bench
