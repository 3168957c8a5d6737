#pragma once
// The single-table screens: a prompt, a drop-down list of tables with nothing chosen, a start
// button and "返回(&X)", over a descriptor. Start with nothing chosen gives "请选择表！" and the
// screen stays; otherwise the screen closes and the descriptor's program runs with the chosen
// entry's code (the program opens its viewer, whose exit clears the menu lock). "返回" closes
// the screen and clears the lock.
#include "app/ui/choice_screen_def.h"
#include "app/ui/drop_list.h"
#include "app/ui/screen.h"

class QPushButton;

namespace velm::app {

struct AppContext;

class ChoiceScreen : public Screen {
  Q_OBJECT
 public:
  ChoiceScreen(AppContext& ctx, ChoiceScreenDef def);
  DropList* list() const { return list_; }
  QPushButton* runButton() const { return run_; }
  QPushButton* backButton() const { return back_; }

 private:
  void start();
  void back();

  AppContext& ctx_;
  ChoiceScreenDef def_;
  DropList* list_;
  QPushButton* run_;
  QPushButton* back_;
};

// Opens the screen with a caption and no close, minimise or maximise button.
void openChoiceScreen(AppContext& ctx, ChoiceScreenDef def);

}  // namespace velm::app
