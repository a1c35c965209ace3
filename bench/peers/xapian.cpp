// Xapian 1.4 with CJK n-grams, in-process: one glass database per scope,
// docid = record + 1. The term generator indexes every CJK character with its
// position and every pair of neighbours without one, so:
//  - one character: its term's posting list, counts from the wdf (exact);
//  - two characters: the pair's term, counts from the wdf (exact);
//  - longer phrases: a phrase of the single characters (exact pages, no counts);
//  - "?" and "*": a phrase with a wider window over the characters, which
//    lets any gap stand anywhere (not exact);
//  - variants: OR of the spellings of each character or pair.
#include <xapian.h>

#include <filesystem>

#include "bench/peers/engine.h"
#include "core/codeconverter.h"
#include "core/index.h"

namespace tenseki::bench {

namespace {

std::string Utf8Of(uint32_t cp) {
  std::string s;
  AppendUtf8(s, cp);
  return s;
}

class XapianEngine : public Engine {
 public:
  explicit XapianEngine(const std::string& data) { m_variants.Load(data); }
  std::string Name() const override { return "xapian"; }

  bool Build(const std::vector<PageText>& texts, const std::string& folder,
             std::string* error) override {
    try {
      for (int32_t kind : {INDEX_WHOLE, INDEX_MAIN, INDEX_NOTES}) {
        const std::string path = folder + "/" + ScopeName(kind);
        std::filesystem::remove_all(path);
        Xapian::WritableDatabase db(path, Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_BACKEND_GLASS);
        Xapian::TermGenerator tg;
        tg.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
        for (const PageText& t : texts) {
          const std::string& x = kind == INDEX_MAIN ? t.main : kind == INDEX_NOTES ? t.notes : t.whole;
          Xapian::Document doc;
          tg.set_document(doc);
          tg.index_text(x);
          db.replace_document(t.record + 1, doc);
        }
        db.commit();
        db.compact(path + ".compact");
        db.close();
        std::filesystem::remove_all(path);
        std::filesystem::rename(path + ".compact", path);
      }
    } catch (const Xapian::Error& e) {
      if (error) *error = "xapian: " + e.get_description();
      return false;
    }
    return true;
  }

  bool Open(const std::string& folder, std::string* error) override {
    try {
      for (int32_t kind : {INDEX_WHOLE, INDEX_MAIN, INDEX_NOTES})
        m_db[size_t(kind)] = Xapian::Database(folder + "/" + ScopeName(kind));
    } catch (const Xapian::Error& e) {
      if (error) *error = "xapian: " + e.get_description();
      return false;
    }
    return true;
  }

  bool Run(const BenchQuery& q, PeerAnswer& a, std::string* error) override {
    try {
      Xapian::Database& db = m_db[size_t(q.kind)];
      std::vector<Keyword> kws = ParseKeywords(q.text);
      a.exact = true;
      a.records.clear();
      a.counts.clear();
      // One keyword that is a single term: walk its posting list for the counts.
      if (kws.size() == 1 && !kws[0].HasWildcard() && kws[0].units.size() <= 2) {
        std::vector<std::string> terms = Terms(kws[0], q.variants);
        if (terms.size() == 1) {
          a.how = "postlist(" + terms[0] + ")";
          for (auto it = db.postlist_begin(terms[0]); it != db.postlist_end(terms[0]); ++it) {
            a.records.push_back(*it - 1);
            a.counts.push_back(it.get_wdf());
          }
          return true;
        }
      }
      std::vector<Xapian::Query> parts;
      for (const Keyword& k : kws) parts.push_back(KeywordQuery(k, q.variants, a.exact));
      Xapian::Query query(q.join == Join::And ? Xapian::Query::OP_AND : Xapian::Query::OP_OR,
                          parts.begin(), parts.end());
      a.how = query.get_description();
      Xapian::Enquire enquire(db);
      enquire.set_query(query);
      enquire.set_weighting_scheme(Xapian::BoolWeight());
      enquire.set_docid_order(Xapian::Enquire::ASCENDING);
      Xapian::MSet m = enquire.get_mset(0, db.get_doccount());
      for (auto it = m.begin(); it != m.end(); ++it) a.records.push_back(*it - 1);
      std::sort(a.records.begin(), a.records.end());
    } catch (const Xapian::Error& e) {
      if (error) *error = "xapian: " + e.get_description();
      return false;
    }
    return true;
  }

 private:
  // The term spellings of a keyword of one or two characters.
  std::vector<std::string> Terms(const Keyword& k, bool variants) const {
    std::vector<std::string> out{""};
    for (const Unit& u : k.units) {
      std::vector<uint32_t> cls = variants ? m_variants.Of(u.cp) : std::vector<uint32_t>{u.cp};
      std::vector<std::string> next;
      for (const std::string& s : out)
        for (uint32_t c : cls) next.push_back(s + Utf8Of(c));
      out.swap(next);
    }
    return out;
  }

  Xapian::Query CharQuery(uint32_t cp, bool variants) const {
    std::vector<uint32_t> cls = variants ? m_variants.Of(cp) : std::vector<uint32_t>{cp};
    std::vector<Xapian::Query> terms;
    for (uint32_t c : cls) terms.emplace_back(Utf8Of(c));
    return terms.size() == 1 ? terms[0] : Xapian::Query(Xapian::Query::OP_OR, terms.begin(), terms.end());
  }

  Xapian::Query KeywordQuery(const Keyword& k, bool variants, bool& exact) const {
    if (!k.HasWildcard() && k.units.size() <= 2) {
      std::vector<std::string> t = Terms(k, variants);
      std::vector<Xapian::Query> terms(t.begin(), t.end());
      return terms.size() == 1 ? terms[0] : Xapian::Query(Xapian::Query::OP_OR, terms.begin(), terms.end());
    }
    std::vector<Xapian::Query> chars;
    Xapian::termcount window = 0;
    for (const Unit& u : k.units) {
      if (u.kind == Unit::Char) chars.push_back(CharQuery(u.cp, variants));
      if (u.kind == Unit::Star) {
        window += 300;
        exact = false;
      } else {
        ++window;
      }
      if (u.kind == Unit::Any) exact = false;
    }
    if (chars.size() == 1) return chars[0];
    return Xapian::Query(Xapian::Query::OP_PHRASE, chars.begin(), chars.end(), window);
  }

  VariantClasses m_variants;
  Xapian::Database m_db[3];
};

}  // namespace

std::unique_ptr<Engine> MakeXapianEngine(const std::string& dataFolder) {
  return std::make_unique<XapianEngine>(dataFolder);
}

}  // namespace tenseki::bench
