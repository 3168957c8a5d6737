#include "ui/record_grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>

#include "dbf/edit_buffer.h"
#include "dbf/table.h"
#include "base/text.h"

namespace velm::app {

namespace {

QString toQ(std::string_view gbk) { return QString::fromStdString(text::toUtf8(gbk)); }
std::string toGbk(const QString& s) { return text::fromUtf8(s.toStdString()); }

bool takes(InputKind kind, QChar c) {
  switch (kind) {
    case InputKind::Number:
      return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
             c == QLatin1Char('.');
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

const char* const kUnsavableText = "含有无法保存的字符，请重新输入！";
const char* const kNumberTooWide = "输入的数值超出本栏宽度，请重新输入！";

QValidator::State GbkValidator::validate(QString& input, int&) const {
  if (!text::representable(input.toStdString())) {
    // The message waits until the keystroke or paste is over: no box inside validation.
    QTimer::singleShot(0, this, [this] { emit refused(QString::fromUtf8(kUnsavableText)); });
    return Invalid;
  }
  for (QChar c : input)
    if (!takes(kind_, c) || (!allowed_.isEmpty() && !allowed_.contains(c))) return Invalid;
  if (kind_ == InputKind::Number) {
    qsizetype point = input.indexOf(QLatin1Char('.'));
    if (input.lastIndexOf(QLatin1Char('-')) > 0) return Invalid;
    if (point >= 0 && (decimals_ == 0 || input.indexOf(QLatin1Char('.'), point + 1) >= 0 ||
                       input.size() - point - 1 > decimals_))
      return Invalid;
    int digits = 0;
    for (QChar c : input) digits += c.isDigit() ? 1 : 0;
    if (digits > 18) return Invalid;  // beyond any numeric field
    if (input == QLatin1String("-") || input.endsWith(QLatin1Char('.'))) return Intermediate;
    return Acceptable;
  }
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

int arrowPastEdge(const QLineEdit* edit, const QKeyEvent* key) {
  if (!edit || edit->hasSelectedText() || key->modifiers() != Qt::NoModifier) return 0;
  if (key->key() == Qt::Key_Left && edit->cursorPosition() == 0) return -1;
  if (key->key() == Qt::Key_Right && edit->cursorPosition() == edit->text().size()) return 1;
  return 0;
}

void stepToNeighbour(QAbstractItemDelegate* delegate, QWidget* editor, int step) {
  QAbstractItemView* view = nullptr;
  for (QWidget* w = editor->parentWidget(); w && !view; w = w->parentWidget())
    view = qobject_cast<QAbstractItemView*>(w);
  if (!view) return;
  const QModelIndex at = view->currentIndex();
  emit delegate->commitData(editor);
  emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
  const QModelIndex next = at.sibling(at.row(), at.column() + step);
  if (next.isValid()) view->setCurrentIndex(next);
}

bool GridCellDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (int step = arrowPastEdge(edit, static_cast<QKeyEvent*>(event))) {
      stepToNeighbour(this, edit, step);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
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
  if (!ownsEditor(editor)) return;
  const bool forward = hint == QAbstractItemDelegate::EditNextItem;
  if ((forward || hint == QAbstractItemDelegate::EditPreviousItem) && !editableBeyond(currentIndex(), forward)) {
    // Tab past the last editable cell leaves the grid along the screen's tab order; the view
    // would wrap round to the first cell, where typing on would overwrite it.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    QTableView::focusNextPrevChild(forward);
    return;
  }
  QTableView::closeEditor(editor, hint);
}

bool RecordGrid::editableBeyond(const QModelIndex& from, bool forward) const {
  if (!from.isValid()) return false;
  const int columns = model_->columnCount(), rows = model_->rowCount();
  for (int at = from.row() * columns + from.column() + (forward ? 1 : -1); at >= 0 && at < rows * columns;
       at += forward ? 1 : -1)
    if (model_->flags(model_->index(at / columns, at % columns)) & Qt::ItemIsEditable) return true;
  return false;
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

// ---------------------------------------------------------------------------------------------

CaptionBand::CaptionBand(QTableView* view, std::vector<model::BandCell> cells, int depth,
                         QWidget* parent)
    : QWidget(parent), view_(view), cells_(std::move(cells)) {
  const int line = fontMetrics().height();
  rowHeights_.assign(static_cast<std::size_t>(std::max(depth, 0)), line + 6);
  // The height a cell's text needs at its width, wrapped as paintEvent draws it.
  auto needed = [&](const model::BandCell& c) {
    int w = 0;
    for (int k = c.col; k < c.col + c.colSpan; ++k) w += view_->columnWidth(k);
    QRect r = fontMetrics().boundingRect(QRect(0, 0, std::max(w - 4, 1), 100000),
                                         Qt::AlignCenter | Qt::TextWordWrap,
                                         QString::fromStdString(c.text));
    return r.height() + 6;
  };
  for (const model::BandCell& c : cells_) {
    if (c.rowSpan != 1) continue;
    int& h = rowHeights_[static_cast<std::size_t>(c.row)];
    h = std::max(h, needed(c));
  }
  // A cell over several rows that needs more than they give grows its last row.
  for (const model::BandCell& c : cells_) {
    if (c.rowSpan <= 1) continue;
    int have = 0;
    for (int r = c.row; r < c.row + c.rowSpan; ++r) have += rowHeights_[static_cast<std::size_t>(r)];
    int more = needed(c) - have;
    if (more > 0) rowHeights_[static_cast<std::size_t>(c.row + c.rowSpan - 1)] += more;
  }
  setFixedHeight(sizeHint().height());
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
}

QSize CaptionBand::sizeHint() const {
  int h = 0;
  for (int r : rowHeights_) h += r;
  return {view_->width(), h + 1};
}

int CaptionBand::rowTop(int row) const {
  int y = 0;
  for (int r = 0; r < row; ++r) y += rowHeights_[static_cast<std::size_t>(r)];
  return y;
}

void CaptionBand::setFrozenWidth(int width) {
  if (frozen_ == width) return;
  frozen_ = width;
  update();
}

void CaptionBand::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int left = view_->frameWidth();
  const int right = left + view_->viewport()->width();
  p.fillRect(rect(), palette().color(QPalette::Window));
  const int edge = frozen_ > 0 ? std::min(right, left + frozen_) : left;
  auto draw = [&](const model::BandCell& c, int x, int clipLeft, int clipRight) {
    const QRect cell = cellRect(c, x);
    const QRect clip(clipLeft, 0, clipRight - clipLeft, height());
    p.save();
    p.setClipRect(clip);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(cell.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    const QRect text = textRect(c, cell, clip);
    if (!text.isEmpty())
      p.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(c.text));
    p.restore();
  };
  for (const model::BandCell& c : cells_) draw(c, scrolledX(c), edge, right);
  if (frozen_ > 0) {
    p.fillRect(QRect(left, 0, edge - left, height()), palette().color(QPalette::Window));
    for (const model::BandCell& c : cells_) {
      const int x = frozenX(c);
      if (x < edge) draw(c, x, left, edge);
    }
  }
}

QRect CaptionBand::cellRect(const model::BandCell& c, int x) const {
  int w = 0;
  for (int k = c.col; k < c.col + c.colSpan; ++k) w += view_->columnWidth(k);
  int h = 0;
  for (int r = c.row; r < c.row + c.rowSpan; ++r) h += rowHeights_[static_cast<std::size_t>(r)];
  return QRect(x, rowTop(c.row), w, h);
}

QRect CaptionBand::textRect(const model::BandCell& c, const QRect& cell, const QRect& clip) const {
  // A cell partly scrolled away (or partly under the frozen pane) shows its text whole in the
  // part that is in view, or no text when that part is too narrow for it: never a cut label.
  const QRect shown = cell.intersected(clip);
  if (shown == cell) return cell.adjusted(2, 1, -2, -1);
  const int need = fontMetrics()
                       .boundingRect(QRect(0, 0, std::max(cell.width() - 4, 1), 100000),
                                     Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(c.text))
                       .width();
  if (shown.width() - 4 < need) return {};
  return shown.adjusted(2, 1, -2, -1);
}

int CaptionBand::scrolledX(const model::BandCell& c) const {
  return view_->frameWidth() + view_->columnViewportPosition(c.col);
}

int CaptionBand::frozenX(const model::BandCell& c) const {
  int x = view_->frameWidth();
  for (int k = 0; k < c.col; ++k) x += view_->columnWidth(k);
  return x;
}

QRect CaptionBand::shownTextRect(std::size_t index) const {
  const model::BandCell& c = cells_.at(index);
  const int left = view_->frameWidth(), right = left + view_->viewport()->width();
  const int edge = frozen_ > 0 ? std::min(right, left + frozen_) : left;
  if (frozen_ > 0 && frozenX(c) < edge)
    return textRect(c, cellRect(c, frozenX(c)), QRect(left, 0, edge - left, height()));
  const QRect clip(edge, 0, right - edge, height());
  const QRect cell = cellRect(c, scrolledX(c));
  return cell.intersects(clip) ? textRect(c, cell, clip) : QRect();
}

// ---------------------------------------------------------------------------------------------

FrozenSplit::FrozenSplit(QTableView* view, int width, CaptionBand* band)
    : QObject(view), view_(view), pane_(new QTableView(view)), band_(band), width_(width) {
  pane_->setObjectName(QStringLiteral("frozenPane"));
  pane_->setModel(view->model());
  pane_->setSelectionModel(view->selectionModel());
  pane_->setFocusPolicy(Qt::NoFocus);
  pane_->setAutoScroll(false);  // the pane stays on the first columns whatever is current
  pane_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pane_->verticalHeader()->hide();
  pane_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  pane_->verticalHeader()->setDefaultSectionSize(view->verticalHeader()->defaultSectionSize());
  pane_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  pane_->horizontalHeader()->setHighlightSections(false);
  pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pane_->setFrameShape(QFrame::NoFrame);
  pane_->setStyleSheet(QStringLiteral("QTableView#frozenPane { border-right: 2px solid #606060; }"));
  for (int c = 0; c < view->model()->columnCount(); ++c) pane_->setColumnWidth(c, view->columnWidth(c));
  pane_->hide();
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, pane_->verticalScrollBar(),
          &QScrollBar::setValue);
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
  connect(view->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { update(); });
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { update(); });
  viewport_ = view->viewport();
  viewport_->installEventFilter(this);
}

bool FrozenSplit::isSplit() const { return pane_->isVisible(); }

int FrozenSplit::paneWidth() const {
  // The width is given in screen pixels at a device-pixel ratio of 1.
  return qRound(width_ * view_->devicePixelRatioF());
}

void FrozenSplit::place() {
  const int f = view_->frameWidth();
  pane_->setGeometry(f, f, std::min(paneWidth(), view_->viewport()->width()),
                     view_->horizontalHeader()->height() + view_->viewport()->height());
  pane_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
  pane_->horizontalScrollBar()->setValue(0);
}

void FrozenSplit::update() {
  // Scrolled sideways: the active column stands elsewhere among the columns in view than in the
  // grid.
  const bool split = width_ > 0 && view_->horizontalScrollBar()->value() > 0;
  if (split) {
    place();
    pane_->show();
    pane_->raise();
  } else {
    pane_->hide();
  }
  if (band_) band_->setFrozenWidth(split ? paneWidth() : 0);
}

bool FrozenSplit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == viewport_ && pane_->isVisible()) place();
  return QObject::eventFilter(watched, event);
}

}  // namespace velm::app
