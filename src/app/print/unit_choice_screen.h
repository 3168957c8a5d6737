#pragma once
// "选择学校代码" of the print pads (dmprdax, dmprdaxzp) and "选择单位代码" (dmprdafzp): the unit
// the one-school prints print. "确定" records a unit the register holds, or says it does not, and
// leaves the screen either way.
#include "app/ui/screen.h"
#include "core/print/unit_choice.h"

class QPushButton;

namespace velm::app {

struct AppContext;
class DropList;
class Registry;

struct UnitChoiceDesc {
  const char* name;  // "dmprdax"
  print::PrintUnit unit;
  const char* pickList;  // combtemp, combtempzp
  const char* label;
  const char* lastChosen;  // the selection record's field the list is preset to
  const char* notFound;
};

class UnitChoiceScreen : public Screen {
  Q_OBJECT
 public:
  UnitChoiceScreen(AppContext& ctx, const UnitChoiceDesc& desc, const QString& registerPath);
  DropList* list() const { return list_; }
  QPushButton* okButton() const { return ok_; }

 private:
  bool preset();
  void accept();

  AppContext& ctx_;
  const UnitChoiceDesc& desc_;
  DropList* list_;
  QPushButton* ok_;
};

void registerUnitChoices(Registry& r);

}  // namespace velm::app
