#pragma once
#include <string>
#include "app/ui/drop_list.h"

#include "core/model/installation.h"
#include "core/model/picklists.h"

class QStandardItemModel;
class QTableView;

namespace velm::app {

// The chooser's drop-down list over a pick list: two columns, code and name, from which one
// can only choose. The code is the list's value (its item text); the closed list shows code
// and name and is as wide as the longest of them needs.
class CodePickList : public DropList {
  Q_OBJECT
 public:
  // `codeChars`: the width of the codes, in digits.
  CodePickList(int codeChars, QWidget* parent);

  // Fills the list from the pick list's table (first field the code, second the name) and
  // sizes it; nothing is chosen afterwards.
  void load(const model::Installation& inst, model::PickList list);
  // The code of a row (GBK), and the chosen one (empty when nothing is chosen).
  std::string codeAt(int row) const;
  std::string chosenCode() const;
  QString nameAt(int row) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The list drops open below the box, clear of the labels and boxes beside it.
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString shown(int row) const;
  void fit();

  QStandardItemModel* items_;
  int codeChars_;
  int width_ = 0;
};

// A grid cell's editable list of codes: the code is typed, or chosen from the list, which
// shows each code with its columns of description. The cell's value is the text in the box.
class CodeCellBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CodeCellBox(QWidget* parent);
  // The rows: the code first, then its descriptions.
  void setRows(const std::vector<QStringList>& rows);
  // The list opens on this row when the box's text is none of its codes.
  void setStartRow(int row) { startRow_ = row; }
  void showPopup() override;

 private:
  QStandardItemModel* items_;
  QTableView* popup_;
  int startRow_ = -1;
};

}  // namespace velm::app
