/*
 * Provides two combo boxes whose popup is a headerless table with the code in column 0 and
 * descriptions beside it. CodePickList copies a table's rows into its model, sizes itself to them
 * in fit() and joins code and name only while painting, so its value stays the bare code.
 * CodeCellBox is editable: its value is the typed text, which both refilling and opening the list
 * put back afterwards.
 */
#include "app/ui/code_pick_list.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QTableView>

#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/model/structures.h"

namespace velm::app {

namespace {

// Between code and name in the closed list.
const QString kGap = QStringLiteral("  ");

// The open list of codes: a table of the code and its descriptions, row by row.
QTableView* codePopup(QWidget* owner) {
  auto* popup = new QTableView(owner);
  popup->horizontalHeader()->hide();
  popup->verticalHeader()->hide();
  popup->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  popup->verticalHeader()->setDefaultSectionSize(owner->fontMetrics().height() + 6);
  popup->setSelectionBehavior(QAbstractItemView::SelectRows);
  popup->setShowGrid(false);
  popup->horizontalHeader()->setStretchLastSection(true);
  return popup;
}

}  // namespace

CodePickList::CodePickList(int codeChars, QWidget* parent)
    : DropList(parent), items_(new QStandardItemModel(0, 2, this)), codeChars_(codeChars) {
  setModel(items_);
  setView(codePopup(this));
  setModelColumn(0);
  setMaxVisibleItems(16);
  // Gives width_ a value before load() has run, since sizeHint() returns it.
  fit();
}

void CodePickList::load(const model::Installation& inst, model::PickList list) {
  dbf::Table t = model::openTable(inst, model::pickListTable(list));
  // Only the rows go: clear() would also drop the model's two columns.
  items_->removeRows(0, items_->rowCount());
  t.forEachLive([&](std::size_t r) {
    items_->appendRow({new QStandardItem(fromGbk(text::trim(t.text(r, 0)))),
                       new QStandardItem(fromGbk(text::trim(t.text(r, 1))))});
  });
  // QComboBox makes the first row current when rows arrive in an empty list, so this has to follow
  // the fill.
  setCurrentIndex(-1);
  fit();
}

// A row outside the model, -1 included, gives an empty code, because item() returns null there.
std::string CodePickList::codeAt(int row) const {
  QStandardItem* item = items_->item(row, 0);
  return item ? toGbk(item->text()) : std::string();
}

QString CodePickList::nameAt(int row) const {
  QStandardItem* item = items_->item(row, 1);
  return item ? item->text() : QString();
}

std::string CodePickList::chosenCode() const {
  const int i = currentIndex();
  return i < 0 ? std::string() : codeAt(i);
}

// Code 01 with the name Abc gives "01  Abc"; without a name the code stands alone, with no gap
// after it.
QString CodePickList::shown(int row) const {
  if (row < 0) return {};
  const QString name = nameAt(row);
  return name.isEmpty() ? itemText(row) : itemText(row) + kGap + name;
}

// Example with 4-digit codes, digits 8 pixels wide, blanks 4 and a longest name of 100: code is 8
// * 5 = 40 and text is 32 + 8 + 100 = 140, which beats the minimum of 40 + 16 = 56. The popup's
// columns become 52 and 260, its minimum width 336. With no names text is only 40 and the minimum
// of 56 holds.
void CodePickList::fit() {
  const QFontMetrics fm = fontMetrics();
  const int code = fm.horizontalAdvance(QLatin1Char('0')) * (codeChars_ + 1);
  int name = 0;
  for (int r = 0; r < items_->rowCount(); ++r)
    name = std::max(name, fm.horizontalAdvance(nameAt(r)));
  // The closed list holds code and the longest name; the popup its two columns.
  int text = fm.horizontalAdvance(QString(codeChars_, QLatin1Char('0')) + kGap) + name;
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // The style adds its frame and arrow to the contents, so the text is not cut off by them.
  width_ =
      style()
          ->sizeFromContents(
              QStyle::CT_ComboBox, &opt,
              QSize(std::max(text, code + 2 * fm.horizontalAdvance(QLatin1Char('0'))), fm.height()),
              this)
          .width();
  // The cast relies on the constructor having set a codePopup() table as the view.
  auto* popup = static_cast<QTableView*>(view());
  popup->setColumnWidth(0, code + 12);
  popup->setColumnWidth(1, std::max(name + 24, 260));
  popup->setMinimumWidth(popup->columnWidth(0) + popup->columnWidth(1) + 24);
  setFixedWidth(width_);
  updateGeometry();
}

void CodePickList::showPopup() {
  DropList::showPopup();
  // QComboBox places the popup itself while opening, so the move has to come after the base call.
  // A view that has no window of its own is left where it is.
  QWidget* box = view()->window();
  if (!box || box == window()) return;
  const QPoint below = mapToGlobal(QPoint(0, height()));
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
  QPoint at = below;
  // Above the box only when there is no room below it.
  if (screen.isValid() && below.y() + box->height() > screen.bottom())
    at.setY(std::max(screen.top(), mapToGlobal(QPoint(0, 0)).y() - box->height()));
  // With a screen bottom of 1079, a box 30 high ending at 900 and a popup of 300, 1200 does not
  // fit, so the popup starts at 870 - 300 = 570. Without a known screen it stays below.
  box->move(at);
}

QSize CodePickList::sizeHint() const { return {width_, QComboBox::sizeHint().height()}; }
QSize CodePickList::minimumSizeHint() const { return sizeHint(); }

void CodePickList::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // Only the painted text is replaced; currentText() still returns the code alone. With nothing
  // chosen the box is painted empty.
  opt.currentText = shown(currentIndex());
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

CodeCellBox::CodeCellBox(QWidget* parent)
    : QComboBox(parent), items_(new QStandardItemModel(this)), popup_(codePopup(this)) {
  setEditable(true);
  // Enter would otherwise add the typed text to the list as a new item.
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);  // the typed code stays as typed
  setFrame(false);
  setModel(items_);
  setView(popup_);
  setModelColumn(0);
  setMaxVisibleItems(16);
}

void CodeCellBox::setRows(const std::vector<QStringList>& rows) {
  // Clearing the model and resetting the index change the edit text, so the typed code is kept
  // here and restored last.
  const QString typed = currentText();
  items_->clear();
  int columns = 1;
  for (const QStringList& r : rows) {
    QList<QStandardItem*> items;
    for (const QString& t : r) items.append(new QStandardItem(t));
    columns = std::max(columns, static_cast<int>(r.size()));
    items_->appendRow(items);
  }
  const QFontMetrics fm = fontMetrics();
  int width = 24;
  // Rows may differ in length, and a missing cell counts as width 0. Columns with texts of 30 and
  // 100 pixels get 46 and 116, and the popup at least 24 + 46 + 116 = 186.
  for (int c = 0; c < columns; ++c) {
    int w = 0;
    for (int r = 0; r < items_->rowCount(); ++r)
      if (QStandardItem* i = items_->item(r, c)) w = std::max(w, fm.horizontalAdvance(i->text()));
    popup_->setColumnWidth(c, w + 16);
    width += w + 16;
  }
  popup_->setMinimumWidth(width);
  setCurrentIndex(-1);
  setEditText(typed);
}

void CodeCellBox::showPopup() {
  // The list opens on the box's code, else where the row's category begins.
  const QString typed = currentText();
  int at = findText(typed.trimmed());
  // When startRow_ is -1 as well, the list opens without being positioned.
  if (at < 0) at = startRow_;
  QComboBox::showPopup();
  if (at >= 0 && at < items_->rowCount()) {
    // Set after the base call, which selects the combo box's own current row in the popup. The
    // box's index is left alone, as moving it would overwrite the typed text.
    popup_->setCurrentIndex(items_->index(at, 0));
    popup_->scrollTo(items_->index(at, 0), QAbstractItemView::PositionAtTop);
  }
  setEditText(typed);
}

}  // namespace velm::app
