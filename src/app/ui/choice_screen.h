#pragma once
// The single-table screens: a prompt, a drop-down list of tables with nothing chosen, a start
// button and "返回(&X)", over a descriptor. Start with nothing chosen gives "请选择表！" and the
// screen stays; otherwise the screen closes and the descriptor's program runs with the chosen
// entry's code (the program opens its viewer, whose exit clears the menu lock). "返回" closes
// the screen and clears the lock.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/drop_list.h"
#include "ui/screen.h"

class QPushButton;

namespace velm::app {

struct AppContext;

struct ChoiceEntry {
  QString text;      // as the list shows it
  std::string code;  // what the program is run with
};

struct ChoiceScreenDef {
  QString name;    // "genz1"
  QString title;   // "综表单表生成"
  QString prompt;  // "请选择要生成哪一张综表："
  std::vector<ChoiceEntry> entries;
  QString runCaption;  // "生成(&G)"
  QString runName;     // the start button's object name
  // Where the focus starts: in the list (which opens when the user reaches it), else on the
  // start button.
  bool startOnList = false;
  // Why the program may not run now, shown as a warning while the screen stays; none: it may.
  std::function<std::optional<QString>(AppContext&)> refusal;
  // Runs once the user chooses an entry (a hand-over record).
  std::function<void(AppContext&, const ChoiceEntry&)> chosen;
  // Runs once the screen has closed.
  std::function<void(AppContext&, const std::string& code)> run;
};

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
