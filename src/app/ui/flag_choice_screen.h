#pragma once
// A screen of buttons that records a choice in a settings field (the transcription level, the
// grouping code): a prompt, one button per value and a give-up button, over a descriptor. Each
// button closes the screen and clears the menu lock; a value button first writes its value.
#include <QString>
#include <string>
#include <vector>

#include "app/ui/flag_choice_def.h"
#include "app/ui/screen.h"

namespace velm::app {

struct AppContext;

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
