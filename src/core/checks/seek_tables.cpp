#include "core/checks/seek_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>

#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/checks/compiled.h"
#include "core/checks/rule_set.h"
#include "core/dbf/index.h"
#include "core/dbf/record_scan.h"
#include "core/model/structures.h"

namespace velm::checks {

namespace {
// The places of named fields in a declared structure; a field it lacks reads as an empty text.
std::vector<FieldPlace> declaredPlaces(const std::string& table,
                                       const std::vector<std::string>& names) {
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
  return compileRules(rs, declaredPlaces(rs.table, rs.rowFields),
                      declaredPlaces(rs.registerTable, rs.regFields))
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
      spans_.push_back(
          {static_cast<std::size_t>(fd.offset),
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
      if (k.size() <= 8)
        shortKeys_[k.size()].push_back(packed(k.data(), k.size()));
      else
        longKeys_.push_back(k);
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
  // Appends the rows that a cutter of the same cut took from later records, which it then
  // lets go of.
  void join(Cutter& later) {
    const dbf::Table& t = *later.part_;
    for (std::size_t r = 0; r < t.size(); ++r) part_->appendRecord(t.record(r));
    later.part_.reset();
  }
  // The part, its tag on the key fields built on `workers` threads.
  dbf::Table finish(const std::string& tag, const std::vector<std::string>& keyFields,
                    int workers = 1) {
    part_->defineTag(tag, keyFields);
    part_->tag(tag, workers);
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

// The part of cutters that took stretches of rows in order: the later ones' rows joined to
// the first's, one stretch at a time, so no more than one stretch is held twice.
dbf::Table joined(std::vector<Cutter>& cuts, const std::string& tag,
                  const std::vector<std::string>& keyFields, int workers) {
  for (std::size_t k = 1; k < cuts.size(); ++k) cuts.front().join(cuts[k]);
  return cuts.front().finish(tag, keyFields, workers);
}

}  // namespace

std::optional<dbf::Table> soughtPart(const dbf::Table& t, const std::string& tag,
                                     const std::vector<std::string>& keyFields,
                                     const SeekNeed& need, int workers) {
  // The rows in key order cut into stretches side by side, a cutter each, joined in order.
  constexpr std::size_t kLeastStretch = 16384;
  const std::vector<std::size_t>& rows = t.tag(tag).rows();
  const std::size_t stretches = std::clamp<std::size_t>(
      rows.size() / kLeastStretch, 1, static_cast<std::size_t>(std::max(workers, 1)));
  std::vector<Cutter> cuts;
  cuts.reserve(stretches);
  for (std::size_t k = 0; k < stretches; ++k) cuts.emplace_back(t.structure(), keyFields, need);
  if (!cuts.front().possible()) return std::nullopt;
  runJobs(stretches, stretches, [&](std::size_t k) {
    const std::size_t from = rows.size() * k / stretches, to = rows.size() * (k + 1) / stretches;
    // The first holds every row in the end; room untouched costs no memory.
    cuts[k].reserve(k == 0 ? rows.size() : to - from);
    for (std::size_t i = from; i < to; ++i) cuts[k].take(t.record(rows[i]).data());
  });
  return joined(cuts, tag, keyFields, workers);
}

std::optional<dbf::Table> streamedPart(const std::filesystem::path& path, dbf::Io& io,
                                       const std::string& tag,
                                       const std::vector<std::string>& keyFields,
                                       const SeekNeed& need, int workers) {
  // A cutter a stretch of the file; the later ones' rows are joined to the first's in order.
  std::vector<Cutter> cuts;
  dbf::Structure s;
  dbf::StretchSink sink;
  sink.begin = [&](const dbf::Structure& st, std::size_t stretches) {
    s = st;
    cuts.reserve(stretches);
    const std::size_t rows =
        static_cast<std::size_t>(io.info(path).size / static_cast<std::uint64_t>(s.recordLength()));
    for (std::size_t k = 0; k < stretches; ++k) {
      cuts.emplace_back(s, keyFields, need);
      // The first holds every row in the end; room untouched costs no memory.
      if (cuts.back().possible()) cuts.back().reserve(k == 0 ? rows : rows / stretches + 1);
    }
  };
  sink.record = [&](std::size_t k, std::size_t, std::string_view rec) {
    if (cuts[k].possible()) cuts[k].take(rec.data());
  };
  bool ok = dbf::streamRecords(path, io, workers, sink);
  // Every key field must be there, as the whole table's tag asks.
  for (const std::string& k : keyFields) ok = ok && s.find(k) >= 0;
  if (!ok || cuts.empty() || !cuts.front().possible()) return std::nullopt;
  return joined(cuts, tag, keyFields, workers);
}

}  // namespace velm::checks
