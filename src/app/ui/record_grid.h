#pragma once
// The grid of the chooser-and-editor screens: records of a table shown one per row, edited in
// place through an edit buffer. A cell edit goes into the buffer at once (as a bound grid
// does); nothing reaches the file before the screen commits the buffer.
//
// Text stays GBK in the table; the model converts at the cell and the cell editors refuse
// input beyond the field's width in bytes, so a cut never happens behind the user's back.
#include <QAbstractTableModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QValidator>

class QKeyEvent;
class QLineEdit;
#include <string>
#include <vector>

#include "model/form.h"

namespace velm::dbf {
class EditBuffer;
class Table;
}  // namespace velm::dbf

namespace velm::app {

// What a box or a cell accepts.
enum class InputKind {
  Text,    // anything, up to the width in bytes
  Digits,  // 0-9 only
  Phone,   // digits, blanks and the signs of phone numbers
  Number,  // a leading minus, digits and, with decimals, a point and at most that many
};

// "含有无法保存的字符，请重新输入！"
extern const char* const kUnsavableText;
// "输入的数值超出本栏宽度，请重新输入！"
extern const char* const kNumberTooWide;

// Refuses input longer than maxBytes GBK bytes, with characters its kind does not take, or
// with a character GBK cannot hold (typed or pasted): then it reports `refused` with the
// message, once the keystroke is over.
class GbkValidator : public QValidator {
  Q_OBJECT
 public:
  GbkValidator(InputKind kind, int maxBytes, QObject* parent = nullptr)
      : QValidator(parent), kind_(kind), maxBytes_(maxBytes) {}
  State validate(QString& input, int& pos) const override;
  void setDecimals(int decimals) { decimals_ = decimals; }
  // Only these characters are taken (empty: any the kind takes).
  void setAllowed(const QString& chars) { allowed_ = chars; }

 signals:
  void refused(const QString& message) const;

 private:
  InputKind kind_;
  int maxBytes_;
  int decimals_ = 0;
  QString allowed_;
};

// One column of a record grid.
struct GridColumn {
  std::string field;  // the bound field
  QString header;
  int width = 100;  // pixels
  InputKind input = InputKind::Text;
  int maxBytes = 0;  // 0: the field's width
  bool editable = true;
  QStringList entries;  // not empty: a drop-down cell that also accepts typed text
};

class RecordGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit RecordGridModel(std::vector<GridColumn> columns, QObject* parent = nullptr);

  // Shows the rows of a table (in the given order). Without a buffer the grid is read-only.
  void attach(dbf::Table* table, dbf::EditBuffer* buffer, std::vector<std::size_t> rows);
  // Shows nothing (the table is about to close).
  void detach();
  void setRows(std::vector<std::size_t> rows);
  // A read-only grid shows its cells greyed and refuses edits.
  void setReadOnly(bool readOnly);
  bool readOnly() const { return readOnly_; }

  const std::vector<GridColumn>& columns() const { return columns_; }
  const std::vector<std::size_t>& rows() const { return rows_; }
  std::size_t tableRow(int viewRow) const { return rows_.at(static_cast<std::size_t>(viewRow)); }
  int viewRowOf(std::size_t tableRow) const;
  int columnOf(const std::string& field) const;
  // The width in bytes a cell takes.
  int maxBytes(int column) const;
  // Tells the views that the table's values changed behind the model.
  void refresh();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  std::vector<GridColumn> columns_;
  std::vector<int> fields_;  // field index per column in the attached table
  dbf::Table* table_ = nullptr;
  dbf::EditBuffer* buffer_ = nullptr;
  std::vector<std::size_t> rows_;
  bool readOnly_ = false;
};

// An arrow key that would take the text cursor past the edge of a cell's text: -1 (Left at the
// start), +1 (Right at the end), 0 when the key moves inside the text or is no such arrow.
int arrowPastEdge(const QLineEdit* edit, const QKeyEvent* key);
// Takes the open cell's text in, closes it and makes the neighbouring cell of its row current
// (which opens that one for typing), so the arrows walk the row as in a sheet.
void stepToNeighbour(QAbstractItemDelegate* delegate, QWidget* editor, int step);

// Cell editors by column: a line edit with the column's validator, or an editable list.
class GridCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit GridCellDelegate(const RecordGridModel* model, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), model_(model) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const RecordGridModel* model_;
};

// The view: columns at their widths, no row header (no deletion marks), greyed while
// read-only. Enter in the last column is reported, so a screen can move the focus on.
class RecordGrid : public QTableView {
  Q_OBJECT
 public:
  RecordGrid(std::vector<GridColumn> columns, QWidget* parent = nullptr);
  RecordGridModel* gridModel() const { return model_; }
  void setReadOnly(bool readOnly);
  // The view row of the current cell, 0 when there is none.
  int currentViewRow() const;

 signals:
  void enterOnLastColumn();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // A cell editor the grid has already let go (its record went with a reset) may still report
  // on losing the focus; such a late report is dropped instead of reaching the new rows.
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  bool ownsEditor(QWidget* editor) const;
  // Whether an editable cell follows (or precedes) the cell in row order.
  bool editableBeyond(const QModelIndex& from, bool forward) const;
  // Closes the open cell editor before the rows behind it change.
  void dropOpenEditor();

  RecordGridModel* model_;
};

// The caption band over a grid: the form's labels, neighbours that agree sharing one cell,
// kept over their columns while the grid scrolls sideways and resizes them.
class CaptionBand : public QWidget {
  Q_OBJECT
 public:
  CaptionBand(QTableView* view, std::vector<model::BandCell> cells, int depth,
              QWidget* parent = nullptr);
  // While the grid is split, the band's left `width` pixels show the first columns unscrolled.
  void setFrozenWidth(int width);
  const std::vector<model::BandCell>& cells() const { return cells_; }
  // Where a cell's text stands now (empty when the cell is out of view).
  QRect shownTextRect(std::size_t index) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int rowTop(int row) const;
  QRect cellRect(const model::BandCell& c, int x) const;
  QRect textRect(const model::BandCell& c, const QRect& cell, const QRect& clip) const;
  int scrolledX(const model::BandCell& c) const;
  int frozenX(const model::BandCell& c) const;
  QTableView* view_;
  std::vector<model::BandCell> cells_;
  std::vector<int> rowHeights_;
  int frozen_ = 0;
};

// The frozen left pane of a grid: while the grid is scrolled sideways, a pane `width` pixels
// wide over its left edge shows the first columns (row captions and codes) unscrolled.
class FrozenSplit : public QObject {
  Q_OBJECT
 public:
  FrozenSplit(QTableView* view, int width, CaptionBand* band = nullptr);
  bool isSplit() const;
  QTableView* pane() const { return pane_; }
  // Shows or removes the split as the grid stands now.
  void update();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  int paneWidth() const;
  QTableView* view_;
  QTableView* pane_;
  QObject* viewport_ = nullptr;
  CaptionBand* band_;
  int width_;
};

}  // namespace velm::app
