#pragma once
// What a single-table screen shows and runs (ChoiceScreen): its texts, the tables it lists and
// the programs it calls.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velm::app {

struct AppContext;

struct ChoiceScreenDef {
  struct Entry {
    QString text;      // as the list shows it
    std::string code;  // what the program is run with
  };
  QString name;    // "genz1"
  QString title;   // "综表单表生成"
  QString prompt;  // "请选择要生成哪一张综表："
  std::vector<Entry> entries;
  QString runCaption;  // "生成(&G)"
  QString runName;     // the start button's object name
  // Where the focus starts: in the list (which opens when the user reaches it), else on the
  // start button.
  bool startOnList = false;
  // Why the program may not run now, shown as a warning while the screen stays; none: it may.
  std::function<std::optional<QString>(AppContext&)> refusal;
  // Runs once the user chooses an entry (a hand-over record).
  std::function<void(AppContext&, const Entry&)> chosen;
  // Runs once the screen has closed.
  std::function<void(AppContext&, const std::string& code)> run;
};
using ChoiceEntry = ChoiceScreenDef::Entry;

}  // namespace velm::app
