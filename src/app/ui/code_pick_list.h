#pragma once
#include "app/ui/drop_list.h"
#include <string>

#include "core/model/installation.h"
#include "core/model/picklists.h"

class QStandardItemModel;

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

}  // namespace velm::app
