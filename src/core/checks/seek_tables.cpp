#include "core/checks/seek_tables.h"

#include <algorithm>

#include "core/base/text.h"
#include "core/checks/compiled.h"
#include "core/checks/rule_set.h"
#include "core/dbf/index.h"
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

std::optional<dbf::Table> soughtPart(const dbf::Table& t, const std::string& tag,
                                     const std::vector<std::string>& keyFields, const SeekNeed& need) {
  const dbf::Structure& s = t.structure();
  // The key fields first, then the fields read, each as the table declares it.
  std::vector<int> kept;
  auto keep = [&](int f) {
    if (f >= 0 && std::find(kept.begin(), kept.end(), f) == kept.end()) kept.push_back(f);
  };
  for (const std::string& k : keyFields) keep(t.findField(k));
  for (const std::string& n : need.fields) keep(t.findField(n));
  std::vector<dbf::FieldDecl> decls;
  for (int f : kept) {
    const dbf::Field& fd = s.field(f);
    if (fd.type == 'M') return std::nullopt;
    decls.push_back({fd.name, fd.type, fd.width, fd.decimals});
  }

  // The rows a key can reach: those whose row code begins with one of the keys, compared as a
  // seek compares them (the stored bytes, trailing blanks included).
  const int codeField = keyFields.size() >= 2 ? t.findField(keyFields[1]) : -1;
  const bool everyRow = need.keys.any || need.keys.keys.count("") > 0 || codeField < 0;
  auto reached = [&](std::size_t row) {
    if (everyRow) return true;
    const std::string_view code = t.raw(row, codeField);
    for (const std::string& k : need.keys.keys)
      if (k.size() <= code.size() && code.compare(0, k.size(), k) == 0) return true;
    return false;
  };
  const std::vector<std::size_t>& rows = t.tag(tag).rows();
  std::size_t n = 0;
  for (std::size_t r : rows) n += reached(r) ? 1 : 0;

  dbf::Table part{dbf::Structure(decls, dbf::Structure::WideText::Kept)};
  part.reserve(n);
  std::string record(static_cast<std::size_t>(part.structure().recordLength()), ' ');
  for (std::size_t r : rows) {
    if (!reached(r)) continue;
    std::size_t at = 1;
    for (int f : kept) {
      const std::string_view v = t.raw(r, f);
      record.replace(at, v.size(), v);
      at += v.size();
    }
    part.setRecord(part.appendBlank(), record);
  }
  part.defineTag(tag, keyFields);
  part.tag(tag);
  return part;
}

}  // namespace velm::checks
