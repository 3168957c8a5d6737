/*
 * Keeps tables in memory with their live rows grouped by unit code, and writes one unit's edited
 * rows back. EntryTables loads a table on first request and refreshes it on later ones when the
 * file's stamp has changed. A commit refuses to overwrite a foreign change, then either edits rows
 * in place or compacts the whole table, and saves. Row numbers, the groups and the stray counts
 * all describe the current table_, so they must be rebuilt or extended whenever rows move or are
 * added.
 */
#include "core/entry/entry_tables.h"

#include <system_error>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/structures.h"

namespace velm::entry {

LoadedTable::LoadedTable(const model::Installation& inst, std::string name, std::string keyField)
    : inst_(&inst), name_(std::move(name)), keyField_(std::move(keyField)) {
  load();
}

LoadedTable::Stamp LoadedTable::stampNow() const { return inst_->io().info(path_); }

void LoadedTable::load() {
  // Opened into a local first: if opening throws, the earlier table, path and stamp are still in
  // place.
  auto t = std::make_shared<dbf::Table>(model::openTable(*inst_, name_));
  path_ = t->path();
  table_ = std::move(t);
  stamp_ = stampNow();
  // The unit code: the school's or institution's xxdm, or the county unit's distcode.
  xxdm_ = table_->findField("xxdm");
  if (xxdm_ < 0) xxdm_ = table_->field("distcode");
  key_ = keyField_.empty() ? -1 : table_->field(keyField_);
  regroup();
}

void LoadedTable::regroup() {
  bySchool_.clear();
  blankKeyRows_ = deletedRows_ = 0;
  const dbf::Table& t = *table_;
  for (std::size_t r = 0; r < t.size(); ++r) {
    if (t.isDeleted(r)) {
      ++deletedRows_;
      continue;
    }
    bySchool_[std::string(t.text(r, xxdm_))].push_back(r);
    // A row with a blank key stays in its unit's list and is counted too; a deleted row is counted
    // but never listed.
    if (blankKey(r)) ++blankKeyRows_;
  }
}

bool LoadedTable::blankKey(std::size_t row) const {
  // A table without a key field has key_ = -1, and none of its rows counts as blank.
  return key_ >= 0 && text::trim(table_->text(row, key_)).empty();
}

const std::vector<std::size_t>& LoadedTable::rowsOf(std::string_view xxdm) const {
  // Static, so the reference returned for an unknown code stays valid.
  static const std::vector<std::size_t> none;
  auto it = bySchool_.find(std::string(text::trimRight(xxdm)));
  return it == bySchool_.end() ? none : it->second;
}

bool LoadedTable::changedOnDisk() const { return !(stampNow() == stamp_); }

void LoadedTable::refresh() {
  if (changedOnDisk()) load();
}

void LoadedTable::saveOrReload() {
  try {
    table_->save();
  } catch (...) {
    // The file on disk is the old one (the save is atomic): take it back, so the table in
    // memory is what the file holds.
    try {
      load();
    } catch (...) {
      stamp_ = {};  // read again on next use
      stamp_.mtimeNs = -2;
    }
    // Rethrows the save's own error, even when the reload failed as well. A successful reload has
    // replaced table_, so references to the old table must not be used afterwards.
    throw;
  }
  // Without a new stamp, our own write would look like another program's change at the next
  // commit.
  stamp_ = stampNow();
}

bool LoadedTable::commitSchool(std::string_view xxdm, const std::vector<SchoolRow>& rows,
                               bool toEnd) {
  // Checked before anything in memory is touched, so a refusal leaves the loaded table as it was.
  if (changedOnDisk())
    throw Error(inst_->displayPath(path_) +
                " 在打开后已被其他程序修改，为免覆盖，本次输入未保存。请退出本表后重新进入。");
  dbf::Table& t = *table_;
  const std::size_t rl = static_cast<std::size_t>(t.structure().recordLength());
  // A copy, because regroup() clears the lists that rowsOf() refers to.
  const std::vector<std::size_t> old = rowsOf(xxdm);

  auto recordKeyBlank = [&](const std::string& rec) {
    if (key_ < 0) return false;
    const dbf::Field& f = t.structure().field(key_);
    return text::trim(std::string_view(rec).substr(static_cast<std::size_t>(f.offset),
                                                   static_cast<std::size_t>(f.width)))
        .empty();
  };
  std::vector<std::string> keep;
  std::vector<std::size_t> keepOrigin;
  std::vector<const SchoolRow*> keepRow;
  for (const SchoolRow& r : rows) {
    if (r.record.size() != rl) throw Error("记录长度不符");
    // A row whose key was blanked is left out of keep, so a stored row is thereby removed.
    if (recordKeyBlank(r.record)) continue;
    keep.push_back(r.record);
    // Byte 0 of a record is the deletion mark; a blank makes the row live.
    keep.back()[0] = ' ';
    keepOrigin.push_back(r.origin);
    keepRow.push_back(&r);
  }

  // Marks this unit's stored rows. An origin that is out of range or belongs to another unit fails
  // the test and is handled as a new row.
  std::vector<char> isOld(t.size(), 0);
  for (std::size_t r : old) isOld[r] = 1;
  std::vector<char> kept(t.size(), 0);
  for (std::size_t o : keepOrigin)
    if (o != SchoolRow::npos && o < t.size() && isOld[o]) kept[o] = 1;
  bool removal = strayRows() > 0;
  for (std::size_t r : old)
    if (!kept[r]) removal = true;
  // Memo texts that differ from what the row's stored block holds (all of a new row's).
  std::vector<std::vector<std::pair<int, std::string>>> memoChanges(keep.size());
  // Compared now, while origins still match the stored positions; the rewrite below shifts rows.
  for (std::size_t i = 0; i < keep.size(); ++i)
    for (const auto& [f, text] : keepRow[i]->memos) {
      std::size_t o = keepOrigin[i];
      bool stored = o != SchoolRow::npos && o < t.size() && isOld[o];
      if (!stored ? !text.empty() : t.memo(o, f) != text) memoChanges[i].push_back({f, text});
    }
  auto setMemos = [&](std::size_t row, std::size_t i) {
    for (const auto& [f, text] : memoChanges[i]) t.setMemo(row, f, text);
  };

  if (!toEnd && !removal) {
    // Rows change in place, new rows go to the end.
    bool changed = false;
    const std::size_t before = t.size();
    for (std::size_t i = 0; i < keep.size(); ++i) {
      std::size_t o = keepOrigin[i];
      if (o != SchoolRow::npos && o < before && isOld[o]) {
        if (t.record(o) != std::string_view(keep[i])) {
          t.setRecord(o, keep[i]);
          changed = true;
        }
        if (!memoChanges[i].empty()) {
          setMemos(o, i);
          changed = true;
        }
      } else {
        std::size_t r = t.appendBlank();
        t.setRecord(r, keep[i]);
        for (const auto& [f, text] : keepRow[i]->memos) t.setMemo(r, f, text);
        changed = true;
      }
    }
    if (!changed) return false;
    saveOrReload();
    // No row moved, so the index only needs the appended numbers; a full regroup is unnecessary.
    if (t.size() != before) {
      auto& list = bySchool_[std::string(text::trimRight(xxdm))];
      for (std::size_t r = before; r < t.size(); ++r) list.push_back(r);
    }
    return true;
  }

  if (toEnd && strayRows() == 0 && old.size() == keep.size()) {
    // Already together at the end in this order and unchanged: nothing to write.
    bool same = true;
    // With 10 rows in the table and 3 of this unit, start is 7 and the old rows must be 7, 8 and
    // 9.
    const std::size_t start = t.size() - old.size();
    for (std::size_t i = 0; i < old.size() && same; ++i)
      same = old[i] == start + i && t.record(old[i]) == std::string_view(keep[i]) &&
             memoChanges[i].empty();
    if (same) return false;
  }

  // Rewrite: stray rows and the school's old rows leave, the school's rows stand in place or
  // go to the end.
  std::vector<std::size_t> tail;                         // indexes in keep
  std::unordered_map<std::size_t, std::size_t> inPlace;  // old row -> index in keep
  for (std::size_t i = 0; i < keep.size(); ++i) {
    std::size_t o = keepOrigin[i];
    if (!toEnd && o != SchoolRow::npos && o < t.size() && isOld[o])
      inPlace[o] = i;
    else
      tail.push_back(i);
  }
  // Compacts forward in one pass: with row 1 deleted out of 0, 1 and 2, row 2 is copied to 1 and
  // the table is cut to 2 rows. Rows kept in place follow their stored order, not the order of
  // `rows`.
  std::size_t dst = 0;
  const std::size_t n = t.size();
  for (std::size_t src = 0; src < n; ++src) {
    if (t.isDeleted(src)) continue;
    if (isOld[src]) {
      auto it = inPlace.find(src);
      if (it != inPlace.end()) {
        t.setRecord(dst, keep[it->second]);
        setMemos(dst++, it->second);
      }
      continue;
    }
    if (blankKey(src)) continue;
    // dst < src: the two records never overlap.
    if (dst != src) t.setRecord(dst, t.record(src));
    ++dst;
  }
  // Cut before appending, so the tail directly follows the last surviving row, in the order given.
  t.truncate(dst);
  for (std::size_t i : tail) {
    std::size_t r = t.appendBlank();
    t.setRecord(r, keep[i]);
    // A moved row keeps its block; a new one gets its texts.
    if (keepOrigin[i] == SchoolRow::npos) {
      for (const auto& [f, text] : keepRow[i]->memos) t.setMemo(r, f, text);
    } else {
      setMemos(r, i);
    }
  }
  saveOrReload();
  // Row numbers may have shifted for every unit, so the whole index is rebuilt.
  regroup();
  return true;
}

bool LoadedTable::purge() {
  if (strayRows() == 0) return false;
  // Reloading first keeps commitSchool() from refusing over a foreign change; the fresh file may
  // have no stray rows left.
  if (changedOnDisk()) {
    load();
    if (strayRows() == 0) return false;
  }
  // An empty row set under a code no unit is expected to carry: no unit's rows are replaced, and
  // the stray rows alone force the rewrite that drops them.
  return commitSchool(std::string_view("\x01"), {}, false);
}

LoadedTable& EntryTables::get(std::string_view name, std::string_view keyField) {
  auto it = tables_.find(name);
  if (it == tables_.end()) {
    // keyField takes effect only here, on the first request for a name; later requests reuse the
    // loaded table with its key.
    auto t = std::make_unique<LoadedTable>(*inst_, std::string(name), std::string(keyField));
    it = tables_.emplace(std::string(name), std::move(t)).first;
  } else {
    // This may reload the table, so row numbers and references from an earlier get() of the same
    // name can become stale.
    it->second->refresh();
  }
  return *it->second;
}

}  // namespace velm::entry
