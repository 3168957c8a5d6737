#include "app/entry/entry_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>

#include "app/ui/widget_text.h"
#include "core/model/structures.h"

namespace velm::app {

EntryGrid::EntryGrid(const model::FormDescription& form, QWidget* parent)
    : CellGrid(parent),
      model_(new EntryGridModel(form, this)),
      delegate_(new EntryCellDelegate(model_, this)) {
  setModel(model_);
  setItemDelegate(delegate_);
  connect(delegate_, &EntryCellDelegate::refused, this, &CellGrid::refused);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  std::vector<QString> shown;
  const QFontMetrics fm = horizontalHeader()->fontMetrics();
  for (std::size_t i = 0; i < form.columns.size(); ++i) {
    // A value column is never narrower than its widest value, whatever the font.
    int width = form.columns[i].width;
    if (form.columns[i].role == model::ColumnRole::Value)
      width =
          std::max(width, fontMetrics().horizontalAdvance(widestValue(form, static_cast<int>(i))) +
                              cellPadding());
    setColumnWidth(static_cast<int>(i), width);
    // A name wider than its column is shown over several lines (the text is unchanged).
    QString text = fromUtf8(form.columns[i].header), out, line;
    for (QChar c : text) {
      if (!line.isEmpty() &&
          fm.horizontalAdvance(line + c) > columnWidth(static_cast<int>(i)) - 8) {
        out += line + QLatin1Char('\n');
        line.clear();
      }
      line += c;
    }
    shown.push_back(out + line);
  }
  model_->setShownHeaders(std::move(shown));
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

int EntryGrid::forwardTarget(int column) const {
  return enterTarget ? enterTarget(column) : column + 1;
}

bool EntryGrid::tabMove(bool forward) {
  const QModelIndex at = currentIndex();
  if (!at.isValid()) return false;
  const model::FormDescription& form = model_->form();
  const int enterColumn = form.columnOf(form.enterField);
  const int row = at.row(), col = at.column();
  if (forward) {
    // Left to right over the cells that take input; from the row's last one (the Enter
    // column) on as Enter goes, to the next row; on the last row it leaves the grid.
    if (col != enterColumn) {
      const QModelIndex next = scanEditable(row, col, 0, 1);
      if (next.isValid()) {
        setCurrentIndex(next);
        return true;
      }
    }
    if (row + 1 >= model_->rowCount()) return false;
    if (enterColumn >= 0) {
      emit enterInLastColumn(row);
    } else {
      const QModelIndex first = firstEditable(row + 1);
      if (!first.isValid()) return false;
      setCurrentIndex(first);
    }
    return true;
  }
  const QModelIndex before = scanEditable(row, col, 0, -1);
  if (before.isValid()) {
    setCurrentIndex(before);
    return true;
  }
  if (row == 0) return false;
  // The previous row's last cell that takes input: its Enter column where that does.
  const QModelIndex enter = model_->index(row - 1, enterColumn);
  const QModelIndex last = enterColumn >= 0 && editable(enter) ? enter : lastEditable(row - 1);
  if (!last.isValid()) return false;
  setCurrentIndex(last);
  return true;
}

void EntryGrid::setDisabledLook(bool on) {
  setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
  setEditTriggers(on ? QAbstractItemView::NoEditTriggers : cellTriggers());
}

void EntryGrid::enterPressed(const QModelIndex& at) {
  const int col = at.column();
  if (col == model_->form().columnOf(model_->form().enterField)) {
    emit enterInLastColumn(at.row());
    return;
  }
  const int to = forwardTarget(col);
  if (to >= 0 && to < model_->columnCount()) setCurrentIndex(model_->index(at.row(), to));
}

}  // namespace velm::app
