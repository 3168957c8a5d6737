#pragma once
// The single-code replacement screens (repx10, repx12zp, repf12zp, repxxjdm, repxxjdmzp): the
// old code chosen from the pick list (preset on focus with the code chosen last), the new code
// typed, "置换" and "返回". One class over descriptor rows; the checks are core's.
#include <QString>

#include "app/maintenance/pick_list_screen.h"

class QLineEdit;
class QPushButton;

namespace velm::app {

struct ReplaceRow {
  QString name;  // also the core variant's name
  QString caption, listLabel, notice;
  model::PickList pickList;
  const char* selection;   // the record holding the code chosen last
  const char* remembered;  // combxxdm, combdist
  int width;
};

class CodeReplaceScreen : public Screen {
  Q_OBJECT
 public:
  CodeReplaceScreen(AppContext& ctx, const ReplaceRow& row);
  CodePickList* list() const { return list_; }
  QLineEdit* newCode() const { return newCode_; }
  QPushButton* replaceButton() const { return replace_; }
  QPushButton* backButton() const { return back_; }

 private:
  void replace();
  void back();

  AppContext& ctx_;
  const ReplaceRow& row_;
  CodePickList* list_;
  QLineEdit* newCode_;
  QPushButton* replace_;
  QPushButton* back_;
};

// A digits-only box of at most `width` digits.
QLineEdit* digitsBox(int width, QWidget* parent);

}  // namespace velm::app
