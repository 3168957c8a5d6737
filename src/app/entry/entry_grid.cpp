#include "entry/entry_grid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>

#include "base/text.h"
#include "dbf/decimal.h"
#include "dbf/table.h"
#include "entry/school_rows.h"
#include "model/structures.h"
#include "ui/record_grid.h"

namespace velm::app {

namespace {

QString toQ(std::string_view gbk) { return QString::fromStdString(text::toUtf8(gbk)); }
std::string toGbk(const QString& s) { return text::fromUtf8(s.toStdString()); }

QColor grey() { return QColor(0xE4, 0xE4, 0xE4); }
QColor marked() { return QColor(0xFF, 0xC8, 0xC8); }

}  // namespace

EntryGridModel::EntryGridModel(const model::FormDescription& form, QObject* parent)
    : QAbstractTableModel(parent), form_(&form) {}

dbf::Table* EntryGridModel::table() const {
  if (rows_) return &rows_->rows();
  return blank_;
}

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

void EntryGridModel::refresh() {
  beginResetModel();
  endResetModel();
}

void EntryGridModel::setProtected(bool on) { protected_ = on; }

bool EntryGridModel::mendable(const QModelIndex& index) const {
  if (!rows_ || !protectedCell || !index.isValid() || !protectedCell(index.row(), index.column()))
    return false;
  const dbf::Table& t = rows_->rows();
  const std::size_t row = static_cast<std::size_t>(index.row());
  const int field = fields_.at(static_cast<std::size_t>(index.column()));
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
  if (!dbf::Decimal::tryParse(s.trimmed().toStdString(), d)) return s.trimmed().isEmpty();
  std::string out;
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
      if (row >= t->size() || t->isBlank(row, field)) return QString();
      if (!value) return toQ(t->text(row, field));
      dbf::Decimal d;
      if (!dbf::Decimal::tryParse(t->raw(row, field), d)) return toQ(text::trim(t->raw(row, field)));
      if (d.isZero() && (c.zeroBlank || role == Qt::EditRole)) return QString();
      return QString::fromStdString(d.toString(t->structure().field(field).decimals));
    }
    case Qt::TextAlignmentRole:
      return int((value ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      if (mendable(index)) return marked();
      if (!rows_ || c.readOnly() || (protectedCell && protectedCell(index.row(), index.column())) ||
          (c.role == model::ColumnRole::OwnName && !ownOpen_))
        return grey();
      return {};
    case Qt::ForegroundRole:
      return QColor(Qt::black);
    default:
      return {};
  }
}

QVariant EntryGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) {
    if (static_cast<std::size_t>(section) < wrapped_.size()) return wrapped_[static_cast<std::size_t>(section)];
    return QString::fromStdString(form_->columns[static_cast<std::size_t>(section)].header);
  }
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags EntryGridModel::flags(const QModelIndex& index) const {
  if (!rows_) return Qt::ItemIsSelectable;  // the chooser's cells are disabled
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!index.isValid()) return f;
  const model::FormColumn& c = form_->columns.at(static_cast<std::size_t>(index.column()));
  if (protectedCell && protectedCell(index.row(), index.column()))
    return mendable(index) ? f | Qt::ItemIsEditable : f;
  if (protected_ || c.readOnly()) return f;
  if (c.role == model::ColumnRole::OwnName && !ownOpen_) return f;
  return f | Qt::ItemIsEditable;
}

bool EntryGridModel::setData(const QModelIndex& index, const QVariant& v, int role) {
  if (role != Qt::EditRole || !rows_ || !(flags(index) & Qt::ItemIsEditable)) return false;
  const model::FormColumn& c = form_->columns.at(static_cast<std::size_t>(index.column()));
  const int field = fields_.at(static_cast<std::size_t>(index.column()));
  const std::size_t viewRow = static_cast<std::size_t>(index.row());
  const QString s = v.toString();
  dbf::Table& t = rows_->rows();
  const bool buffered = rows_->isBuffered(viewRow);
  if (c.role == model::ColumnRole::Value) {
    dbf::Decimal d;
    if (!s.trimmed().isEmpty() && !dbf::Decimal::tryParse(s.trimmed().toStdString(), d)) return false;
    if (!fits(index.column(), s)) return false;
    if (!d.isZero() && protectedCell && protectedCell(index.row(), index.column())) return false;
    if (!buffered && d.isZero()) return true;  // nothing typed into a blank row
    const std::size_t r = rows_->materialize(viewRow);
    if (!t.isBlank(r, field) && t.number(r, field) == d) return true;
    t.setNumber(r, field, d);
  } else {
    if (!text::representable(s.toStdString())) return false;
    std::string gbk = toGbk(s);
    if (c.role == model::ColumnRole::Key) gbk = std::string(text::trim(gbk));
    if (!buffered && text::trim(gbk).empty()) return true;
    const std::size_t r = rows_->materialize(viewRow);
    if (t.text(r, field) != std::string_view(gbk)) t.setText(r, field, gbk);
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

// ---------------------------------------------------------------------------------------------

QWidget* EntryCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
  const model::FormColumn& c = model_->form().columns.at(static_cast<std::size_t>(index.column()));
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  edit->setProperty("column", index.column());
  edit->setProperty("gridCell", QPoint(index.column(), index.row()));
  GbkValidator* v;
  if (c.role == model::ColumnRole::Value) {
    v = new GbkValidator(InputKind::Number, 0, edit);
    v->setDecimals(model_->decimals(index.column()));
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  } else {
    v = new GbkValidator(InputKind::Text, model_->fieldWidth(index.column()), edit);
    if (!c.allowed.empty()) v->setAllowed(QString::fromStdString(c.allowed));
  }
  if (c.maskDigits > 0) edit->setMaxLength(c.maskDigits);
  if (model_->mendable(index)) {
    // A protected cell holding a value takes nothing but 0.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("0*")), edit));
    delete v;
    return edit;
  }
  edit->setValidator(v);
  connect(v, &GbkValidator::refused, this, &EntryCellDelegate::refused);
  return edit;
}

void EntryCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* e = qobject_cast<QLineEdit*>(editor)) e->setText(index.data(Qt::EditRole).toString());
}

void EntryCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
  if (auto* e = qobject_cast<QLineEdit*>(editor)) model->setData(index, e->text());
}

bool EntryCellDelegate::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit) {
    bool leaving = event->type() == QEvent::FocusOut;
    if (leaving) {
      const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
      const bool away = why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason ||
                        why == Qt::MenuBarFocusReason || QApplication::activeModalWidget() ||
                        QApplication::activePopupWidget();
      // The focus went to a box (the refusal's own), a popup or another window: the cell is
      // not being left, so a refused text stays open and no second message follows.
      if (away && !model_->fits(edit->property("column").toInt(), edit->text())) return true;
      if (away) leaving = false;
      // Toward the exit key, whose work reverts the edit: nothing to refuse.
      QWidget* to = QApplication::focusWidget();
      if (to && to->property(kDiscardsEdit).toBool()) return true;
    }
    int step = 0;  // an arrow that leaves the cell sideways
    if (event->type() == QEvent::KeyPress) {
      auto* press = static_cast<QKeyEvent*>(event);
      int key = press->key();
      if (key == Qt::Key_Escape) holding_ = nullptr;  // the edit is reverted
      step = arrowPastEdge(edit, press);
      leaving = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down || step != 0;
    }
    if (leaving) {
      const int column = edit->property("column").toInt();
      if (!model_->fits(column, edit->text())) {
        // The typed text stays in the open cell; the message follows the keystroke.
        holding_ = edit;
        QPointer<QLineEdit> keep(edit);
        QTimer::singleShot(0, this, [this, keep] {
          if (keep) keep->setFocus(Qt::OtherFocusReason);
          emit refused(QString::fromUtf8(kNumberTooWide));
        });
        return true;
      }
      if (holding_ == edit) holding_ = nullptr;
      if (step != 0) {
        stepToNeighbour(this, edit, step);
        return true;
      }
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

EntryGrid::EntryGrid(const model::FormDescription& form, QWidget* parent)
    : QTableView(parent),
      model_(new EntryGridModel(form, this)),
      delegate_(new EntryCellDelegate(model_, this)) {
  setModel(model_);
  setItemDelegate(delegate_);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setTabKeyNavigation(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  std::vector<QString> shown;
  const QFontMetrics fm = horizontalHeader()->fontMetrics();
  for (std::size_t i = 0; i < form.columns.size(); ++i) {
    // A value column is never narrower than its widest value, whatever the font.
    int width = form.columns[i].width;
    if (form.columns[i].role == model::ColumnRole::Value)
      width = std::max(width, fontMetrics().horizontalAdvance(widestValue(form, static_cast<int>(i))) +
                                  cellPadding());
    setColumnWidth(static_cast<int>(i), width);
    // A name wider than its column is shown over several lines (the text is unchanged).
    QString text = QString::fromStdString(form.columns[i].header), out, line;
    for (QChar c : text) {
      if (!line.isEmpty() && fm.horizontalAdvance(line + c) > columnWidth(static_cast<int>(i)) - 8) {
        out += line + QLatin1Char('\n');
        line.clear();
      }
      line += c;
    }
    shown.push_back(out + line);
  }
  model_->setShownHeaders(std::move(shown));
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &EntryGrid::dropOpenEditor);
}

QString EntryGrid::widestValue(const model::FormDescription& form, int column) {
  const model::FormColumn& c = form.columns.at(static_cast<std::size_t>(column));
  const dbf::Structure& st = model::tableDecl(form.table).structure;
  int chars = st.field(st.require(c.field)).width;
  if (c.maskDigits > 0) chars = std::min(chars, c.maskDigits);
  return QString(chars, QLatin1Char('0'));
}

int EntryGrid::cellPadding() const {
  // The item's text margins on both sides, the cell editor's own margins and the grid line.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  return 2 * margin + 6;
}

bool EntryGrid::ownsEditor(QWidget* editor) const {
  const QVariant cell = editor ? editor->property("gridCell") : QVariant();
  if (!cell.isValid()) return false;
  const QPoint at = cell.toPoint();
  return indexWidget(model_->index(at.y(), at.x())) == editor;
}

void EntryGrid::dropOpenEditor() {
  if (state() != EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex()))
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void EntryGrid::commitData(QWidget* editor) {
  if (ownsEditor(editor)) QTableView::commitData(editor);
}

void EntryGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  delegate_->release(editor);
  if (!ownsEditor(editor)) return;
  if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
    // Tab in a cell: the value is taken in (the delegate committed it), then the move goes
    // as the grid's own Tab goes.
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!tabMove(forward)) QTableView::focusNextPrevChild(forward);
    return;
  }
  QTableView::closeEditor(editor, hint);
}

void EntryGrid::abandonEdit() {
  if (state() != EditingState) return;
  QWidget* editor = indexWidget(currentIndex());
  if (!editor) return;
  delegate_->release(editor);
  editor->removeEventFilter(delegate_);  // no refusal on the way out
  QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool EntryGrid::focusNextPrevChild(bool next) {
  if (hasFocus() && tabMove(next)) return true;
  return QTableView::focusNextPrevChild(next);
}

int EntryGrid::forwardTarget(int column) const {
  return enterTarget ? enterTarget(column) : column + 1;
}

bool EntryGrid::tabMove(bool forward) {
  const QModelIndex at = currentIndex();
  if (!at.isValid()) return false;
  const model::FormDescription& form = model_->form();
  const int columns = model_->columnCount(), rows = model_->rowCount();
  const int enterColumn = form.columnOf(form.enterField);
  const int row = at.row(), col = at.column();
  auto open = [&](int c) { return c >= 0 && c < columns && !form.columns[static_cast<std::size_t>(c)].readOnly(); };
  if (forward) {
    const int to = forwardTarget(col);
    if (col == enterColumn || !open(to)) {
      // From the last value column Tab goes as Enter does; on the last row it leaves the grid.
      if (row + 1 >= rows) return false;
      if (enterColumn >= 0) {
        emit enterInLastColumn(row);
      } else {
        int first = 0;
        while (first < columns && !open(first)) ++first;
        setCurrentIndex(model_->index(row + 1, first));
      }
      return true;
    }
    setCurrentIndex(model_->index(row, to));
    return true;
  }
  // Backtab: the column Tab would have come from, else the previous row's last value column.
  for (int c = 0; c < columns; ++c)
    if (open(c) && c != enterColumn && forwardTarget(c) == col) {
      setCurrentIndex(model_->index(row, c));
      return true;
    }
  if (row == 0) return false;
  int last = enterColumn;
  if (last < 0)
    for (int c = columns - 1; c >= 0 && last < 0; --c)
      if (open(c)) last = c;
  setCurrentIndex(model_->index(row - 1, last));
  return true;
}

void EntryGrid::setDisabledLook(bool on) {
  setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
  setEditTriggers(on ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
}

void EntryGrid::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && currentIndex().isValid()) {
    const int col = currentIndex().column();
    if (col == model_->form().columnOf(model_->form().enterField)) {
      emit enterInLastColumn(currentIndex().row());
    } else {
      const int to = enterTarget ? enterTarget(col) : col + 1;
      if (to >= 0 && to < model_->columnCount()) setCurrentIndex(model_->index(currentIndex().row(), to));
    }
    event->accept();
    return;
  }
  if (state() != EditingState && currentIndex().isValid() && !event->text().isEmpty() &&
      event->text().at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
      !(model_->flags(currentIndex()) & Qt::ItemIsEditable)) {
    // A grey cell takes nothing: say so rather than drop the keystroke silently.
    QApplication::beep();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Delete && state() != EditingState && currentIndex().isValid() &&
      (model_->flags(currentIndex()) & Qt::ItemIsEditable)) {
    // Delete empties the cell (a number becomes 0).
    model_->setData(currentIndex(), QString(), Qt::EditRole);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace velm::app
