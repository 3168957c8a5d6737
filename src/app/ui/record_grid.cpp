#include "ui/record_grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include "dbf/edit_buffer.h"
#include "dbf/table.h"
#include "base/text.h"

namespace velm::app {

namespace {

QString toQ(std::string_view gbk) { return QString::fromStdString(text::toUtf8(gbk)); }
std::string toGbk(const QString& s) { return text::fromUtf8(s.toStdString()); }

bool takes(InputKind kind, QChar c) {
  switch (kind) {
    case InputKind::Text:
      return true;
    case InputKind::Digits:
      return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case InputKind::Phone:
      return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
             QStringLiteral(" -+()/,.*#").contains(c);
  }
  return true;
}

}  // namespace

QValidator::State GbkValidator::validate(QString& input, int&) const {
  for (QChar c : input)
    if (!takes(kind_, c)) return Invalid;
  if (maxBytes_ > 0 && static_cast<int>(toGbk(input).size()) > maxBytes_) return Invalid;
  return Acceptable;
}

// ---------------------------------------------------------------------------------------------

RecordGridModel::RecordGridModel(std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void RecordGridModel::attach(dbf::Table* table, dbf::EditBuffer* buffer,
                             std::vector<std::size_t> rows) {
  beginResetModel();
  table_ = table;
  buffer_ = buffer;
  rows_ = std::move(rows);
  fields_.clear();
  for (const GridColumn& c : columns_) fields_.push_back(table ? table->field(c.field) : -1);
  endResetModel();
}

void RecordGridModel::detach() { attach(nullptr, nullptr, {}); }

void RecordGridModel::setRows(std::vector<std::size_t> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void RecordGridModel::setReadOnly(bool readOnly) {
  if (readOnly_ == readOnly) return;
  readOnly_ = readOnly;
  refresh();
}

int RecordGridModel::viewRowOf(std::size_t tableRow) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == tableRow) return static_cast<int>(i);
  return -1;
}

int RecordGridModel::columnOf(const std::string& field) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].field == field) return static_cast<int>(i);
  return -1;
}

int RecordGridModel::maxBytes(int column) const {
  const GridColumn& c = columns_.at(static_cast<std::size_t>(column));
  int width =
      table_ ? table_->structure().field(fields_[static_cast<std::size_t>(column)]).width : 0;
  if (c.maxBytes > 0 && (width == 0 || c.maxBytes < width)) return c.maxBytes;
  return width;
}

void RecordGridModel::refresh() {
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int RecordGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !table_ ? 0 : static_cast<int>(rows_.size());
}

int RecordGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
  if (!table_ || !index.isValid()) return {};
  std::size_t row = rows_.at(static_cast<std::size_t>(index.row()));
  int field = fields_.at(static_cast<std::size_t>(index.column()));
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (row >= table_->size()) return QString();
      return toQ(table_->text(row, field));
    case Qt::BackgroundRole:
      if (readOnly_ || !columns_[static_cast<std::size_t>(index.column())].editable)
        return QPalette().brush(QPalette::Disabled, QPalette::Base).color().darker(108);
      return {};
    case Qt::ForegroundRole:
      return QColor(Qt::black);
    default:
      return {};
  }
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section < static_cast<int>(columns_.size()))
    return columns_[static_cast<std::size_t>(section)].header;
  if (o == Qt::Horizontal && role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.isValid() && buffer_ && !readOnly_ &&
      columns_[static_cast<std::size_t>(index.column())].editable)
    f |= Qt::ItemIsEditable;
  return f;
}

bool RecordGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !buffer_ || !(flags(index) & Qt::ItemIsEditable)) return false;
  std::size_t row = rows_.at(static_cast<std::size_t>(index.row()));
  int field = fields_.at(static_cast<std::size_t>(index.column()));
  std::string gbk = toGbk(value.toString());
  if (table_->text(row, field) == std::string_view(gbk)) return true;
  buffer_->setText(row, field, gbk);
  emit dataChanged(index, index);
  return true;
}

// ---------------------------------------------------------------------------------------------

QWidget* GridCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
  const GridColumn& c = model_->columns().at(static_cast<std::size_t>(index.column()));
  auto* validator = new GbkValidator(c.input, model_->maxBytes(index.column()));
  if (!c.entries.isEmpty()) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(c.entries);
    box->setValidator(validator);
    validator->setParent(box);
    box->setProperty("gridCell", QPoint(index.column(), index.row()));
    return box;
  }
  auto* edit = new QLineEdit(parent);
  edit->setProperty("gridCell", QPoint(index.column(), index.row()));
  edit->setValidator(validator);
  validator->setParent(edit);
  edit->setFrame(false);
  return edit;
}

void GridCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  QString value = index.data(Qt::EditRole).toString();
  if (auto* box = qobject_cast<QComboBox*>(editor))
    box->setCurrentText(value);
  else if (auto* edit = qobject_cast<QLineEdit*>(editor))
    edit->setText(value);
}

void GridCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor))
    model->setData(index, box->currentText());
  else if (auto* edit = qobject_cast<QLineEdit*>(editor))
    model->setData(index, edit->text());
}

// ---------------------------------------------------------------------------------------------

RecordGrid::RecordGrid(std::vector<GridColumn> columns, QWidget* parent)
    : QTableView(parent), model_(new RecordGridModel(std::move(columns), this)) {
  setModel(model_);
  setItemDelegate(new GridCellDelegate(model_, this));
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setHighlightSections(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setTabKeyNavigation(false);
  const auto& cols = model_->columns();
  for (std::size_t i = 0; i < cols.size(); ++i) setColumnWidth(static_cast<int>(i), cols[i].width);
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &RecordGrid::dropOpenEditor);
}

bool RecordGrid::ownsEditor(QWidget* editor) const {
  const QVariant cell = editor ? editor->property("gridCell") : QVariant();
  if (!cell.isValid()) return false;
  const QPoint at = cell.toPoint();
  return indexWidget(model_->index(at.y(), at.x())) == editor;
}

void RecordGrid::dropOpenEditor() {
  if (state() != EditingState) return;
  // The rows are about to go: the value typed cannot be stored any more (a button takes it in
  // before, by taking the focus).
  if (QWidget* editor = indexWidget(currentIndex()))
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void RecordGrid::commitData(QWidget* editor) {
  if (ownsEditor(editor)) QTableView::commitData(editor);
}

void RecordGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (ownsEditor(editor)) QTableView::closeEditor(editor, hint);
}

void RecordGrid::setReadOnly(bool readOnly) {
  model_->setReadOnly(readOnly);
  setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

int RecordGrid::currentViewRow() const {
  QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : 0;
}

void RecordGrid::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && currentIndex().isValid()) {
    // Enter moves to the next cell; in the last column it hands the focus on.
    int col = currentIndex().column();
    if (col + 1 < model_->columnCount()) {
      setCurrentIndex(model_->index(currentIndex().row(), col + 1));
    } else {
      emit enterOnLastColumn();
    }
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace velm::app
