/*
 * Buffers one school's rows in an in-memory table, work_, with origin_ running parallel to it:
 * entry n is the stored row that buffered row n came from, or npos for a new one. The two must
 * grow, shrink and be rebuilt together. The constructor fills them from the stored rows or from
 * the catalogue, edits touch only the buffer, and save() turns the buffer into SchoolRow values
 * for commitSchool. Since a commit can move rows in the table, reload() then builds both again
 * from the table.
 */
#include "core/entry/school_rows.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/entry/catalogues.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::entry {

std::string SchoolHeader::value(std::string_view field) const {
  for (const auto& [f, v] : fields)
    if (f == field) return v;
  return {};
}

// The form's field order is kept, because SchoolHeader takes the code from position 0 and the name
// from position 1.
SchoolHeader readSelection(const model::Installation& inst, const model::FormDescription& form) {
  model::FlagRecord f(inst, std::string(form.scheme().selection));
  SchoolHeader h;
  for (const std::string& field : form.header) h.fields.push_back({field, f.text(field)});
  return h;
}

SchoolHeader readSelection(const model::Installation& inst) {
  return readSelection(inst, model::FormDescription{});
}

SchoolRows::SchoolRows(EntryTables& tables, const model::FormDescription& form, SchoolHeader header)
    : tables_(&tables), form_(&form), header_(std::move(header)) {
  LoadedTable& lt = tables.get(form.table, form.keyField);
  lt_ = &lt;
  // The lookup has to use header_, as the header parameter was moved from in the initializer list.
  const std::vector<std::size_t>& stored = lt.rowsOf(header_.code());
  work_ = std::make_unique<dbf::Table>(lt.table().structure());
  if (stored.empty()) {
    firstVisit_ = true;
    if (form.rowModel == model::RowModel::Catalogue) seed();
    return;
  }
  for (std::size_t r : stored) {
    std::size_t w = work_->appendCopy(lt.table(), r);
    origin_.push_back(r);
    // Stamping changes the buffered copy only, so a header that differs from the stored rows makes
    // dirty() true before the user has typed anything.
    if (form.restamp) stamp(w);
  }
}

void SchoolRows::seed() {
  const model::Installation& inst = tables_->installation();
  const std::string catalogue(form_->scheme().catalogue);
  std::vector<CatalogueRow> cat =
      catalogueRows(tables_->sources(), form_->catalogueCode, catalogue);
  if (cat.empty())
    throw Error(inst.displayPath(model::tableFile(inst, catalogue)) + " 中没有 " + form_->table +
                " 的行，无法录入！");
  const int bh = work_->field("bh"), caption = work_->field("bhname");
  for (std::size_t i = 1; i <= cat.size(); ++i) {
    // Codes are two digits wide: position 3 gives "03", position 12 gives "12". A position without
    // a catalogue row of that code still gets its row, with the caption left blank.
    std::string code = (i < 10 ? "0" : "") + std::to_string(i);
    std::size_t r = work_->appendBlank();
    origin_.push_back(SchoolRow::npos);
    stamp(r);
    work_->setText(r, bh, code);
    // Captions by code; the codes themselves run by position.
    for (const CatalogueRow& c : cat)
      if (c.bh == code) {
        work_->setText(r, caption, c.bhname);
        break;
      }
  }
}

// Header fields that the table lacks are skipped. The comparison uses the value cut to the column
// width, so a long value already stored in cut form is not written again.
void SchoolRows::stamp(std::size_t row) {
  dbf::Table& t = *work_;
  for (const auto& [name, value] : header_.fields) {
    int f = t.findField(name);
    if (f >= 0 &&
        t.text(row, f) != std::string_view(text::cut(
                              value, static_cast<std::size_t>(t.structure().field(f).width))))
      t.setText(row, f, value);
  }
}

// With blankRows at 20, 3 buffered rows show as 20 and 25 buffered rows show as 25.
std::size_t SchoolRows::viewRows() const {
  if (form_->rowModel == model::RowModel::Free)
    return std::max(work_->size(), static_cast<std::size_t>(form_->blankRows));
  return work_->size();
}

// The gap before the wanted row is filled too, which keeps view and buffer positions equal: with 3
// rows buffered, view row 5 appends rows 3, 4 and 5. A row already buffered changes nothing.
std::size_t SchoolRows::materialize(std::size_t viewRow) {
  while (work_->size() <= viewRow) {
    std::size_t r = work_->appendBlank();
    origin_.push_back(SchoolRow::npos);
    stamp(r);
  }
  return viewRow;
}

// A new row counts only once its key is filled, so seeded rows are dirty at once and blank grid
// rows are not. Stored rows are compared by their record bytes first, then by memo text.
bool SchoolRows::dirty() const {
  const LoadedTable& lt = *lt_;
  const int key = work_->field(form_->keyField);
  for (std::size_t r = 0; r < work_->size(); ++r) {
    if (origin_[r] == SchoolRow::npos) {
      if (!text::trim(work_->text(r, key)).empty()) return true;
    } else if (work_->record(r) != lt.table().record(origin_[r])) {
      return true;
    } else {
      for (int f : memoFields())
        if (work_->memo(r, f) != lt.table().memo(origin_[r], f)) return true;
    }
  }
  return false;
}

// Needs at least two header fields, since at(1) throws otherwise. If commitSchool throws, header_
// and origin_ are unchanged, but the buffered rows already carry the new name.
bool SchoolRows::save(std::string_view name, bool sortToEnd) {
  dbf::Table& t = *work_;
  const int xxmc = t.field(header_.fields.at(1).first);
  const std::string trimmed(text::trim(name));
  std::vector<SchoolRow> rows;
  rows.reserve(t.size());
  for (std::size_t r = 0; r < t.size(); ++r) {
    if (t.text(r, xxmc) != std::string_view(text::cut(
                               trimmed, static_cast<std::size_t>(t.structure().field(xxmc).width))))
      t.setText(r, xxmc, trimmed);
    SchoolRow row{origin_[r], std::string(t.record(r)), {}};
    for (int f : memoFields()) row.memos.push_back({f, t.memo(r, f)});
    rows.push_back(std::move(row));
  }
  if (sortToEnd) {
    const dbf::Field& k = t.structure().field(t.field(form_->keyField));
    auto keyOf = [&](const SchoolRow& row) {
      return std::string_view(row.record)
          .substr(static_cast<std::size_t>(k.offset), static_cast<std::size_t>(k.width));
    };
    // Keys are compared as raw bytes cut out of the record, and the stable sort leaves rows with
    // equal keys in their buffered order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const SchoolRow& a, const SchoolRow& b) { return keyOf(a) < keyOf(b); });
  }
  // The table as this editor loaded it: a file changed behind it is refused, not read anew.
  bool written = lt_->commitSchool(header_.code(), rows, sortToEnd);
  header_.setName(trimmed);
  reload();
  return written;
}

std::vector<int> SchoolRows::memoFields() const {
  std::vector<int> out;
  for (int f = 0; f < work_->structure().fieldCount(); ++f)
    if (work_->structure().field(f).type == 'M') out.push_back(f);
  return out;
}

// The origins are dropped before the purge, which removes rows from the table and would leave them
// pointing at the wrong ones.
void SchoolRows::leave() {
  work_ = std::make_unique<dbf::Table>(work_->structure());
  origin_.clear();
  lt_->purge();
}

// Unlike the constructor, this neither seeds nor stamps: the buffer mirrors the table, and a
// school without rows simply gets an empty one.
void SchoolRows::reload() {
  const LoadedTable& lt = *lt_;
  work_ = std::make_unique<dbf::Table>(lt.table().structure());
  origin_.clear();
  for (std::size_t r : lt.rowsOf(header_.code())) {
    work_->appendCopy(lt.table(), r);
    origin_.push_back(r);
  }
  firstVisit_ = work_->size() == 0;
}

}  // namespace velm::entry
