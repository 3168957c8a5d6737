/*
 * Reads catalogue tables for the entry screens and works out the names and selectable codes of
 * specialty rows. The free function filters a catalogue anew at each call, while SpecialtyNaming
 * copies what it needs when constructed and answers later calls from those copies, without going
 * back to the sources. A catalogue that can't be opened makes the free function throw, but in the
 * constructor it only adds a line to missing_ and leaves the matching lookups empty.
 */
#include "core/entry/catalogues.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"

namespace velm::entry {

std::vector<CatalogueRow> catalogueRows(model::SourceTables& sources, std::string_view code,
                                        std::string_view catalogue) {
  const model::SourceTable& source = sources.open(catalogue);
  if (!source.ok()) throw Error(sources.failureLine(source));
  const dbf::Table& t = *source.table;
  const int tab = t.field("tabcode"), bh = t.field("bh"), name = t.field("bhname");
  // The comparison below is on the raw cell, blanks included, so the code must first be padded to
  // the field's width.
  const std::string want =
      text::padRight(code, static_cast<std::size_t>(t.structure().field(tab).width));
  std::vector<CatalogueRow> out;
  t.forEachLive([&](std::size_t r) {
    if (t.raw(r, tab) == want)
      out.push_back({std::string(text::trim(t.text(r, bh))), std::string(t.text(r, name))});
  });
  return out;
}

SpecialtyNaming::SpecialtyNaming(model::SourceTables& sources) {
  auto open = [&](const char* name) -> const dbf::Table* {
    const model::SourceTable& t = sources.open(name);
    if (!t.ok()) missing_.push_back(sources.failureLine(t));
    return t.ok() ? &*t.table : nullptr;
  };
  if (auto t = open("bhzydm")) {
    const int tab = t->field("tabcode"), code = t->field("zydmcode"), name = t->field("zydmname");
    t->forEachLive([&](std::size_t r) {
      if (text::trim(t->text(r, tab)) == "zjj21")
        rowNames_.push_back(
            {std::string(text::trim(t->text(r, code))), std::string(t->text(r, name))});
    });
  }
  if (auto t = open("zzzydm")) {
    const int code = t->field("zydmcode"), name = t->field("zydmname");
    t->forEachLive([&](std::size_t r) {
      std::string_view c = text::trim(t->text(r, code));
      // Dropping shorter codes lets picks() read bytes 2 and 3 of every catalogue_ entry without a
      // length check.
      if (c.size() < 4) return;
      // The first record of a four-byte code wins in both the map and the list: 080101 and 080102
      // give one entry, 0801, under the first one's name.
      if (byCatalogueCode_.emplace(std::string(c.substr(0, 4)), std::string(t->text(r, name)))
              .second)
        catalogue_.push_back(
            {std::string(c.substr(0, 4)), std::string(text::trim(t->text(r, name)))});
    });
  }
}

SpecialtyNaming::Result SpecialtyNaming::name(std::string_view typed, std::string_view own) const {
  Result out;
  out.code = std::string(text::trim(typed));
  out.name2 = std::string(own);
  const std::string& code = out.code;
  std::string standard;
  bool found = false;
  for (const Entry& e : rowNames_)
    if (e.code == code) {
      standard = e.name;
      found = true;
      break;
    }
  // Without an exact row the name comes from the catalogue, provided some row shares the first two
  // bytes. For 12080103 with a row 12 present, bytes 2 to 5 give the key 0801.
  if (!found) {
    bool prefix = false;
    for (const Entry& e : rowNames_)
      if (e.code.substr(0, 2) == code.substr(0, 2) && code.size() >= 2) {
        prefix = true;
        break;
      }
    if (prefix && code.size() >= 6) {
      auto it = byCatalogueCode_.find(code.substr(2, 4));
      if (it != byCatalogueCode_.end()) standard = it->second;
    }
  }
  out.name1 = standard;
  const std::string_view suffix =
      code.size() >= 8 ? std::string_view(code).substr(6, 2) : std::string_view();
  std::string_view ownTrim = text::trim(out.name2), stdTrim = text::trim(standard);
  // Under suffix 00 an own name that doesn't begin with the standard one is replaced; a longer one
  // that does begin with it stays. An empty standard is a prefix of anything, so an unknown code
  // leaves the own name alone.
  if (suffix == "00" && ownTrim.substr(0, stdTrim.size()) != stdTrim)
    out.name2 = standard;
  else if (ownTrim.empty() && suffix != "00")
    out.name2 = standard;
  return out;
}

bool SpecialtyNaming::isSpecialtyRow(std::string_view code) {
  // The length test keeps the bare two-byte row out: 12 is no specialty row, 120801 is one.
  return code.size() > 2 && code[0] >= '1' && code[0] <= '6' && code[1] == '2';
}

std::vector<SpecialtyNaming::Pick> SpecialtyNaming::picks(
    const std::function<bool(std::string_view)>& taken) const {
  auto categoryName = [&](char c) {
    const std::string total{c, '0'};
    for (const Entry& e : rowNames_)
      if (e.code == total) return std::string(text::trim(e.name));
    return std::string();
  };
  // The first suffix from `from` on that the school does not use under the prefix.
  auto freeSuffix = [&](const std::string& prefix, int from) {
    // For prefix 120801 from 0, the codes tried are 12080100, 12080101 and so on. A null `taken`
    // accepts the first.
    for (int n = from; n < 100; ++n) {
      const std::string code = prefix + char('0' + n / 10) + char('0' + n % 10);
      if (!taken || !taken(code)) return code;
    }
    return prefix + "99";
  };
  std::vector<Pick> out;
  for (const Entry& e : rowNames_) {
    if (e.code.size() != 2 || e.code[0] < '1' || e.code[0] > '6') continue;
    if (e.code[1] == '1') {
      out.push_back({e.code, categoryName(e.code[0]), std::string(text::trim(e.name))});
    } else if (e.code[1] == '2') {
      const std::string category = categoryName(e.code[0]);
      for (const Entry& c : catalogue_) {
        const bool other = c.code.substr(2, 2) == "99";
        out.push_back({freeSuffix(e.code + c.code, other ? 1 : 0), category, c.name});
      }
    }
  }
  return out;
}

}  // namespace velm::entry
