/*
 * Feeds a grid view with the form's columns over one of two sources: a school's rows, which can be
 * edited, or a blank table, which is only shown. Attaching a source resolves each form column to a
 * field number of the table, and the reading and writing methods use those numbers, so a source
 * must be attached before cells are asked for. Cell state flows from the source, the
 * protected-cell hook and the own-name switch into both colours and flags, and writing checks the
 * flags again. A write into a row that does not exist yet first makes it a real row, then tells
 * the view what to repaint.
 */
#include "app/entry/entry_grid_model.h"

#include <QColor>

#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/dbf/decimal.h"
#include "core/dbf/table.h"
#include "core/entry/school_rows.h"

namespace velm::app {

namespace {

QColor grey() { return QColor(0xE4, 0xE4, 0xE4); }
QColor marked() { return QColor(0xFF, 0xC8, 0xC8); }

}  // namespace

EntryGridModel::EntryGridModel(const model::FormDescription& form, QObject* parent)
    : QAbstractTableModel(parent), form_(&form) {}

dbf::Table* EntryGridModel::table() const {
  if (rows_) return &rows_->rows();
  return blank_;
}

// Both sources are borrowed pointers, so whoever owns the rows must call detach before destroying
// them. fields_ is rebuilt in the order of form_->columns, because every lookup uses the view's
// column number as its index.
void EntryGridModel::attach(entry::SchoolRows* rows) {
  beginResetModel();
  rows_ = rows;
  blank_ = nullptr;
  fields_.clear();
  for (const model::FormColumn& c : form_->columns) fields_.push_back(rows->rows().field(c.field));
  endResetModel();
}

void EntryGridModel::attachBlank(dbf::Table* blank) {
  beginResetModel();
  rows_ = nullptr;
  blank_ = blank;
  fields_.clear();
  for (const model::FormColumn& c : form_->columns) fields_.push_back(blank->field(c.field));
  endResetModel();
}

void EntryGridModel::detach() {
  beginResetModel();
  rows_ = nullptr;
  blank_ = nullptr;
  endResetModel();
}

// A reset makes an attached view drop its current cell, so a caller that wants a cursor has to set
// it again afterwards.
void EntryGridModel::refresh() {
  beginResetModel();
  endResetModel();
}

bool EntryGridModel::mendable(const QModelIndex& index) const {
  if (!rows_ || !protectedCell || !index.isValid() || !protectedCell(index.row(), index.column()))
    return false;
  const dbf::Table& t = rows_->rows();
  const std::size_t row = static_cast<std::size_t>(index.row());
  const int field = fields_.at(static_cast<std::size_t>(index.column()));
  // View rows past the table's size are blank rows not stored yet, so they hold nothing to mend.
  if (row >= t.size() || t.isBlank(row, field)) return false;
  dbf::Decimal d;
  return dbf::Decimal::tryParse(t.raw(row, field), d) && !d.isZero();
}

void EntryGridModel::setOwnNameOpen(bool open) {
  if (ownOpen_ == open) return;
  ownOpen_ = open;
  int col = -1;
  for (std::size_t i = 0; i < form_->columns.size(); ++i)
    if (form_->columns[i].role == model::ColumnRole::OwnName) col = static_cast<int>(i);
  // The column's background and flags depend on ownOpen_, so all its cells are repainted; a form
  // without such a column, or an empty view, needs no signal.
  if (col >= 0 && rowCount() > 0) emit dataChanged(index(0, col), index(rowCount() - 1, col));
}

int EntryGridModel::fieldWidth(int column) const {
  const dbf::Table* t = table();
  return t ? t->structure().field(fields_.at(static_cast<std::size_t>(column))).width : 0;
}

int EntryGridModel::decimals(int column) const {
  const dbf::Table* t = table();
  return t ? t->structure().field(fields_.at(static_cast<std::size_t>(column))).decimals : 0;
}

bool EntryGridModel::fits(int column, const QString& s) const {
  const model::FormColumn& c = form_->columns.at(static_cast<std::size_t>(column));
  if (c.role != model::ColumnRole::Value) return true;
  dbf::Decimal d;
  // Text that is no number fits only if it is empty once trimmed, which is how a cell gets
  // cleared.
  if (!dbf::Decimal::tryParse(s.trimmed().toStdString(), d)) return s.trimmed().isEmpty();
  std::string out;
  // The mask counts characters, sign and decimal point included: with maskDigits 3, "-12" passes
  // here but "12.5" is refused.
  if (c.maskDigits > 0 && s.trimmed().size() > c.maskDigits) return false;
  return d.format(fieldWidth(column), decimals(column), out);
}

int EntryGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  if (rows_) return static_cast<int>(rows_->viewRows());
  return blank_ ? static_cast<int>(blank_->size()) : 0;
}

int EntryGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(form_->columns.size());
}

QVariant EntryGridModel::data(const QModelIndex& index, int role) const {
  const dbf::Table* t = table();
  if (!t || !index.isValid()) return {};
  const model::FormColumn& c = form_->columns.at(static_cast<std::size_t>(index.column()));
  const std::size_t row = static_cast<std::size_t>(index.row());
  const int field = fields_.at(static_cast<std::size_t>(index.column()));
  const bool value = c.role == model::ColumnRole::Value;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      // The view may show more rows than the table stores; those past its end read as empty
      // instead of reaching into the table.
      if (row >= t->size() || t->isBlank(row, field)) return QString();
      if (!value) return fromGbk(t->text(row, field));
      dbf::Decimal d;
      // A stored value that does not parse is shown as it stands, so that the user sees it rather
      // than a blank.
      if (!dbf::Decimal::tryParse(t->raw(row, field), d))
        return fromGbk(text::trim(t->raw(row, field)));
      // Zero opens as an empty editor in every value column, but is painted blank only where the
      // form asks for it with zeroBlank.
      if (d.isZero() && (c.zeroBlank || role == Qt::EditRole)) return QString();
      return fromUtf8(d.toString(t->structure().field(field).decimals));
    }
    case Qt::TextAlignmentRole:
      return int((value ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      // Asked before the grey test, since a mendable cell is also a protected one and would
      // otherwise be painted grey.
      if (mendable(index)) return marked();
      if (!rows_ || c.readOnly() || (protectedCell && protectedCell(index.row(), index.column())) ||
          (c.role == model::ColumnRole::OwnName && !ownOpen_))
        return grey();
      return {};
    case Qt::ForegroundRole:
      if (c.role == model::ColumnRole::Key && keyNote && !keyNote(index.row()).isEmpty())
        return QColor(0xC0, 0x00, 0x00);
      return QColor(Qt::black);
    case Qt::ToolTipRole:
      if (c.role == model::ColumnRole::Key && keyNote) {
        const QString note = keyNote(index.row());
        if (!note.isEmpty()) return note;
      }
      return {};
    default:
      return {};
  }
}

QVariant EntryGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) {
    if (static_cast<std::size_t>(section) < wrapped_.size())
      return wrapped_[static_cast<std::size_t>(section)];
    return fromUtf8(form_->columns[static_cast<std::size_t>(section)].header);
  }
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags EntryGridModel::flags(const QModelIndex& index) const {
  if (!rows_) return Qt::ItemIsSelectable;  // the chooser's cells are disabled
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!index.isValid()) return f;
  const model::FormColumn& c = form_->columns.at(static_cast<std::size_t>(index.column()));
  // Protection is decided before the read-only and own-name rules, so a mendable cell is editable
  // whatever its column's role.
  if (protectedCell && protectedCell(index.row(), index.column()))
    return mendable(index) ? f | Qt::ItemIsEditable : f;
  if (c.readOnly()) return f;
  if (c.role == model::ColumnRole::OwnName && !ownOpen_) return f;
  return f | Qt::ItemIsEditable;
}

bool EntryGridModel::setData(const QModelIndex& index, const QVariant& v, int role) {
  // Returns false for a refused value and true for an accepted one, even when nothing had to be
  // written.
  if (role != Qt::EditRole || !rows_ || !(flags(index) & Qt::ItemIsEditable)) return false;
  const model::FormColumn& c = form_->columns.at(static_cast<std::size_t>(index.column()));
  const int field = fields_.at(static_cast<std::size_t>(index.column()));
  const std::size_t viewRow = static_cast<std::size_t>(index.row());
  const QString s = v.toString();
  dbf::Table& t = rows_->rows();
  // Read before materialize, which turns the row into a stored one; the choice of what to repaint
  // below needs the earlier state.
  const bool buffered = rows_->isBuffered(viewRow);
  if (c.role == model::ColumnRole::Value) {
    dbf::Decimal d;
    if (!s.trimmed().isEmpty() && !dbf::Decimal::tryParse(s.trimmed().toStdString(), d))
      return false;
    if (!fits(index.column(), s)) return false;
    // A protected cell gets this far only when it is mendable, and then takes nothing but zero or
    // empty text.
    if (!d.isZero() && protectedCell && protectedCell(index.row(), index.column())) return false;
    if (!buffered && d.isZero()) return true;  // nothing typed into a blank row
    const std::size_t r = rows_->materialize(viewRow);
    // An unchanged number is not written again. A blank field is not equal to zero here: empty
    // text in a stored row writes 0 into it.
    if (!t.isBlank(r, field) && t.number(r, field) == d) return true;
    t.setNumber(r, field, d);
  } else {
    if (!text::representable(s.toStdString())) return false;
    std::string gbk = toGbk(s);
    if (c.role == model::ColumnRole::Key) gbk = std::string(text::trim(gbk));
    if (!buffered && text::trim(gbk).empty()) return true;
    const std::size_t r = rows_->materialize(viewRow);
    if (t.text(r, field) != std::string_view(gbk)) t.setText(r, field, gbk);
    // Called after the code is stored, so the hook can read it from the row, and before
    // dataChanged, so other cells the hook fills are repainted by the same signal. It runs even if
    // the code is the same as before.
    if (c.role == model::ColumnRole::Key && keyTaken) keyTaken(index.row());
  }
  if (!buffered) {
    // Rows up to this one became rows; the view shows as many as before.
    emit dataChanged(this->index(0, 0), this->index(index.row(), columnCount() - 1));
  } else {
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  }
  return true;
}

}  // namespace velm::app
