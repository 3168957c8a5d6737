#include "core/checks/seek_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>

#include "core/base/text.h"
#include "core/checks/compiled.h"
#include "core/checks/rule_set.h"
#include "core/dbf/index.h"
#include "core/dbf/record_scan.h"
#include "core/model/structures.h"

namespace velm::checks {

namespace {
// The places of named fields in a declared structure; a field it lacks reads as an empty text.
std::vector<FieldPlace> declaredPlaces(const std::string& table, const std::vector<std::string>& names) {
  std::vector<FieldPlace> out(names.size());
  const model::TableDecl* decl = table.empty() ? nullptr : model::findTableDecl(table);
  if (!decl) return out;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (const int f = decl->structure.find(names[i]); f >= 0) out[i] = placeOf(decl->structure, f);
  return out;
}

void addKeys(SeekKeys& into, const SeekKeys& from) {
  into.any = into.any || from.any;
  into.keys.insert(from.keys.begin(), from.keys.end());
}
}  // namespace

std::vector<SeekKeys> seekKeysOf(const RuleSet& rs) {
  if (rs.seeks.empty()) return {};
  return compileRules(rs, declaredPlaces(rs.table, rs.rowFields), declaredPlaces(rs.registerTable, rs.regFields))
      .seekKeys;
}

std::map<std::string, SeekNeed, std::less<>> seekNeedsOf(const std::vector<const RuleSet*>& sets) {
  std::map<std::string, SeekNeed, std::less<>> out;
  for (const RuleSet* rs : sets) {
    const std::vector<SeekKeys> keys = seekKeysOf(*rs);
    for (std::size_t i = 0; i < rs->seeks.size(); ++i) {
      SeekNeed& need = out[rs->seeks[i].table];
      for (const std::string& f : rs->seeks[i].fields) need.fields.insert(text::asciiLower(f));
      addKeys(need.keys, keys[i]);
    }
  }
  return out;
}

namespace {

// The cut of a part from records of a table's structure: which fields go where, and which rows
// a key can reach.
class Cutter {
 public:
  Cutter(const dbf::Structure& s, const std::vector<std::string>& keyFields, const SeekNeed& need) {
    // The key fields first, then the fields read, each as the table declares it.
    std::vector<int> kept;
    auto keep = [&](int f) {
      if (f >= 0 && std::find(kept.begin(), kept.end(), f) == kept.end()) kept.push_back(f);
    };
    for (const std::string& k : keyFields) keep(s.find(k));
    for (const std::string& n : need.fields) keep(s.find(n));
    std::vector<dbf::FieldDecl> decls;
    for (int f : kept) {
      const dbf::Field& fd = s.field(f);
      if (fd.type == 'M') memo_ = true;
      decls.push_back({fd.name, fd.type, fd.width, fd.decimals});
    }
    if (memo_) return;
    part_.emplace(dbf::Structure(decls, dbf::Structure::WideText::Kept));
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const dbf::Field& fd = s.field(kept[i]);
      spans_.push_back({static_cast<std::size_t>(fd.offset),
                        static_cast<std::size_t>(part_->structure().field(static_cast<int>(i)).offset),
                        static_cast<std::size_t>(fd.width)});
    }
    record_.assign(static_cast<std::size_t>(part_->structure().recordLength()), ' ');

    // The rows a key can reach: those whose row code begins with one of the keys, compared as
    // a seek compares them (the stored bytes, trailing blanks included). Keys of up to eight
    // bytes are compared as numbers, those of one length sorted together, so a row costs a few
    // comparisons however many keys there are.
    const int codeField = keyFields.size() >= 2 ? s.find(keyFields[1]) : -1;
    everyRow_ = need.keys.any || need.keys.keys.count("") > 0 || codeField < 0;
    if (everyRow_) return;
    codeAt_ = static_cast<std::size_t>(s.field(codeField).offset);
    const std::size_t codeWidth = static_cast<std::size_t>(s.field(codeField).width);
    for (const std::string& k : need.keys.keys) {
      if (k.size() > codeWidth) continue;  // longer than the row code: reaches no row
      if (k.size() <= 8) shortKeys_[k.size()].push_back(packed(k.data(), k.size()));
      else longKeys_.push_back(k);
    }
    for (auto& [len, keys] : shortKeys_) std::sort(keys.begin(), keys.end());
  }

  // Whether the part can be cut: no kept field is a memo (its text lives in the memo file).
  bool possible() const { return !memo_; }
  // Room for this many rows, so appending moves nothing (untouched room costs no memory).
  void reserve(std::size_t rows) { part_->reserve(rows); }
  // Takes a record of the table into the part when a key reaches it.
  void take(const char* rec) {
    if (!reached(rec)) return;
    for (const Span& sp : spans_) std::memcpy(record_.data() + sp.to, rec + sp.from, sp.width);
    part_->appendRecord(record_);
  }
  // The part, its tag on the key fields built.
  dbf::Table finish(const std::string& tag, const std::vector<std::string>& keyFields) {
    part_->defineTag(tag, keyFields);
    part_->tag(tag);
    return std::move(*part_);
  }

 private:
  static std::uint64_t packed(const char* p, std::size_t n) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    return w;
  }
  bool reached(const char* rec) const {
    if (everyRow_) return true;
    const char* code = rec + codeAt_;
    for (const auto& [len, keys] : shortKeys_)
      if (std::binary_search(keys.begin(), keys.end(), packed(code, len))) return true;
    for (std::string_view k : longKeys_)
      if (std::memcmp(code, k.data(), k.size()) == 0) return true;
    return false;
  }

  struct Span {
    std::size_t from, to, width;
  };
  bool memo_ = false, everyRow_ = true;
  std::optional<dbf::Table> part_;
  std::vector<Span> spans_;
  std::string record_;
  std::size_t codeAt_ = 0;
  std::map<std::size_t, std::vector<std::uint64_t>> shortKeys_;
  std::vector<std::string_view> longKeys_;
};

}  // namespace

std::optional<dbf::Table> soughtPart(const dbf::Table& t, const std::string& tag,
                                     const std::vector<std::string>& keyFields, const SeekNeed& need) {
  Cutter cut(t.structure(), keyFields, need);
  if (!cut.possible()) return std::nullopt;
  const std::vector<std::size_t>& rows = t.tag(tag).rows();
  cut.reserve(rows.size());
  for (std::size_t r : rows) cut.take(t.record(r).data());
  return cut.finish(tag, keyFields);
}

std::optional<dbf::Table> streamedPart(const std::filesystem::path& path, dbf::Io& io, const std::string& tag,
                                       const std::vector<std::string>& keyFields, const SeekNeed& need) {
  std::optional<Cutter> cut;
  dbf::Structure s;
  dbf::RecordSink sink;
  sink.begin = [&](const dbf::Structure& st) {
    s = st;
    cut.emplace(s, keyFields, need);
    if (cut->possible()) cut->reserve(static_cast<std::size_t>(io.info(path).size / static_cast<std::uint64_t>(s.recordLength())));
  };
  sink.record = [&](std::size_t, std::string_view rec) {
    if (cut->possible()) cut->take(rec.data());
  };
  bool ok = dbf::streamRecords(path, io, sink);
  // Every key field must be there, as the whole table's tag asks.
  for (const std::string& k : keyFields) ok = ok && s.find(k) >= 0;
  if (!ok) return std::nullopt;
  if (!cut->possible()) return std::nullopt;
  return cut->finish(tag, keyFields);
}

}  // namespace velm::checks
