#pragma once
// A screen of buttons that records a choice in a settings field (the transcription level, the
// grouping code): a prompt, one button per value and a give-up button, over a descriptor. Each
// button closes the screen and clears the menu lock; a value button first writes its value.
#include <QString>
#include <string>
#include <vector>

#include "ui/screen.h"

namespace velm::app {

struct AppContext;

struct FlagChoiceButton {
  QString caption;    // "按省级码过录(&P)"
  QString name;       // object name
  std::string value;  // written into the field; empty: give up, nothing written
};

struct FlagChoiceDef {
  QString name;  // "gllevel"
  QString prompt;
  std::string table, field;  // "flag1", "gllevel"
  std::vector<FlagChoiceButton> buttons;
  // The focus starts on the button of the value the field holds; with any other value on no
  // button.
  bool focusCurrent = false;
};

class FlagChoiceScreen : public Screen {
  Q_OBJECT
 public:
  FlagChoiceScreen(AppContext& ctx, FlagChoiceDef def);

 private:
  void choose(const std::string& value);
  AppContext& ctx_;
  FlagChoiceDef def_;
};

// Opens the screen without a caption bar.
void openFlagChoice(AppContext& ctx, FlagChoiceDef def);

}  // namespace velm::app
