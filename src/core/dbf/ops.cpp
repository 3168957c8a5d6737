#include "core/dbf/ops.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "core/dbf/index.h"
#include "core/base/error.h"
#include "core/base/text.h"

namespace velm::dbf {
namespace {

std::vector<std::size_t> rowsOf(const Table& src, const RowFilter& filter) {
  std::vector<std::size_t> rows;
  rows.reserve(src.size());
  src.forEachLive([&](std::size_t r) {
    if (!filter || filter(src, r)) rows.push_back(r);
  });
  return rows;
}

std::vector<int> fieldsOf(const Table& t, const std::vector<std::string>& names) {
  std::vector<int> out;
  for (const std::string& n : names) out.push_back(t.field(n));
  return out;
}

void sortRows(const Table& src, std::vector<std::size_t>& rows, const std::vector<int>& key) {
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    for (int f : key) {
      int c = src.raw(a, f).compare(src.raw(b, f));
      if (c != 0) return c < 0;
    }
    return false;
  });
}

bool isNumeric(char type) { return type == 'N' || type == 'F'; }

Table copyRows(const Table& src, const std::vector<std::size_t>& rows) {
  Table out(src.structure());
  for (std::size_t r : rows) out.appendCopy(src, r);
  return out;
}

}  // namespace

Table copyWhere(const Table& src, const RowFilter& filter) {
  return copyRows(src, rowsOf(src, filter));
}

Table sortedCopy(const Table& src, const std::vector<std::string>& keyFields,
                 const RowFilter& filter) {
  std::vector<std::size_t> rows = rowsOf(src, filter);
  sortRows(src, rows, fieldsOf(src, keyFields));
  return copyRows(src, rows);
}

std::size_t appendFrom(Table& dst, const Table& src, const RowFilter& filter) {
  std::vector<std::size_t> rows = rowsOf(src, filter);
  const Structure& ds = dst.structure();
  std::vector<std::pair<int, int>> map;  // dst field, src field
  for (int f = 0; f < ds.fieldCount(); ++f) {
    int sf = src.findField(ds.field(f).name);
    if (sf >= 0) map.push_back({f, sf});
  }
  // Check every number first, so a refusal leaves dst as it was.
  for (auto [f, sf] : map) {
    const Field& to = ds.field(f);
    if (!isNumeric(to.type)) continue;
    char st = src.structure().field(sf).type;
    std::string cell;
    for (std::size_t r : rows) {
      Decimal v = isNumeric(st) ? src.number(r, sf) : Decimal::parse(src.text(r, sf));
      if (!v.format(to.width, to.decimals, cell))
        throw Error("数值 " + v.toString() + " 超出字段 " + text::toUtf8(to.name) + " 的宽度");
    }
  }
  for (std::size_t r : rows) {
    std::size_t d = dst.appendBlank();
    for (auto [f, sf] : map) dst.setFrom(d, f, src, r, sf);
  }
  return rows.size();
}

std::vector<int> numericFields(const Structure& s) {
  std::vector<int> nums;
  for (int f = 0; f < s.fieldCount(); ++f)
    if (isNumeric(s.field(f).type)) nums.push_back(f);
  return nums;
}

std::vector<KeyTotal> totalByKey(const Table& src, const RowKey& key, const RowFilter& filter,
                                 const BadNumber& bad) {
  const std::vector<int> nums = numericFields(src.structure());
  std::vector<KeyTotal> out;
  std::unordered_map<std::string, std::size_t> at;
  src.forEachLive([&](std::size_t r) {
    if (filter && !filter(src, r)) return;
    std::string k = key(src, r);
    auto [it, fresh] = at.try_emplace(k, out.size());
    if (fresh) out.push_back({std::move(k), r, std::vector<Decimal>(nums.size())});
    KeyTotal& t = out[it->second];
    for (std::size_t i = 0; i < nums.size(); ++i) {
      Decimal v;
      if (!bad) v = src.number(r, nums[i]);
      else if (!Decimal::tryParse(src.raw(r, nums[i]), v)) bad(r, nums[i]), v = Decimal();
      t.sums[i] += v;
    }
  });
  std::sort(out.begin(), out.end(), [](const KeyTotal& a, const KeyTotal& b) { return a.key < b.key; });
  return out;
}

Table totalByKey(const Table& src, const std::vector<std::string>& keyFields,
                 const RowFilter& filter) {
  const std::vector<int> key = fieldsOf(src, keyFields);
  const std::vector<int> nums = numericFields(src.structure());
  Table out(src.structure());
  for (const KeyTotal& t : totalByKey(
           src,
           [&](const Table& s, std::size_t r) {
             std::string k;
             for (int f : key) k.append(s.raw(r, f));
             return k;
           },
           filter)) {
    const std::size_t o = out.appendCopy(src, t.first);
    for (std::size_t i = 0; i < nums.size(); ++i) out.setNumber(o, nums[i], t.sums[i]);
  }
  return out;
}

Table select(const Table& src, const Select& q) {
  std::vector<std::size_t> rows = rowsOf(src, q.where);
  if (!q.orderBy.empty()) sortRows(src, rows, fieldsOf(src, q.orderBy));
  std::vector<int> fields;
  if (q.fields.empty()) {
    for (int f = 0; f < src.structure().fieldCount(); ++f) fields.push_back(f);
  } else {
    fields = fieldsOf(src, q.fields);
  }
  std::vector<FieldDecl> decls;
  for (int f : fields) {
    const Field& fd = src.structure().field(f);
    decls.push_back({fd.name, fd.type, fd.width, fd.decimals});
  }
  Table out{Structure(decls, Structure::WideText::Kept)};
  std::unordered_set<std::string> seen;
  for (std::size_t r : rows) {
    if (q.distinct) {
      std::string key;
      for (int f : fields) key.append(src.raw(r, f));
      if (!seen.insert(std::move(key)).second) continue;
    }
    std::size_t o = out.appendBlank();
    for (std::size_t i = 0; i < fields.size(); ++i)
      out.setFrom(o, static_cast<int>(i), src, r, fields[i]);
  }
  return out;
}

}  // namespace velm::dbf
