#pragma once
// The pad "综表过录": the transcription level screen (gllevel), the single-table screen (glz1)
// and the all-tables batch "全部综表过录" (glzall). The runs end in the transcription-report
// viewer xxerr3, whose exit clears the menu lock; the members run by their fixed program
// names ggl<code>.
#include "ui/screen.h"

class QComboBox;
class QPushButton;

namespace velm::app {

struct AppContext;
class Registry;

// Four buttons; each closes the screen and clears the lock, the three levels first write
// flag1.gllevel ("2", "3", "4").
class TranscriptionLevelScreen : public Screen {
  Q_OBJECT
 public:
  explicit TranscriptionLevelScreen(AppContext& ctx);

 private:
  void choose(const char* level);
  AppContext& ctx_;
};

class TranscriptionChoiceScreen : public Screen {
  Q_OBJECT
 public:
  explicit TranscriptionChoiceScreen(AppContext& ctx);
  QComboBox* list() const { return list_; }
  QPushButton* runButton() const { return run_; }
  QPushButton* backButton() const { return back_; }

 private:
  void runChosen();
  void back();

  AppContext& ctx_;
  QComboBox* list_;
  QPushButton* run_;
  QPushButton* back_;
};

// The all-tables batch: the report titled; at school level only the refusal, else the
// operation picture while the 85 members run, the resting picture, then xxerr3.
void runAllTranscriptions(AppContext& ctx);

// Registers gllevel, glz1, glzall and the 85 programs ggl<code>.
void registerTranscribe(Registry& r);

}  // namespace velm::app
