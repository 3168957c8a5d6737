#pragma once
// The transcription print numbers and the zero choice (glbh1, glbh and the training glbhzp1,
// glbhzp): "确定" records the number (two digits, one typed digit as "0d") and the choice of its
// own kind of transcription in the unit under work; no table changes, the prints leave the
// all-zero records out by the choice.
#include <string>

#include "app/ui/screen.h"
#include "core/model/edition.h"
#include "core/print/transcription_prints.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velm::app {

struct AppContext;
class Registry;

struct NumberScreenDesc {
  const char* name;     // "glbh1"
  const char* caption;  // the window's
  print::TranscriptionKind kind;
  model::Edition edition;
};

class NumberScreen : public Screen {
  Q_OBJECT
 public:
  NumberScreen(AppContext& ctx, const NumberScreenDesc& desc);
  QLineEdit* numberBox() const { return number_; }
  QRadioButton* dropZeros() const { return drop_; }
  QRadioButton* keepZeros() const { return keep_; }
  QPushButton* okButton() const { return ok_; }

 private:
  void accept();

  AppContext& ctx_;
  NumberScreenDesc desc_;
  QLineEdit* number_;
  QRadioButton* drop_;
  QRadioButton* keep_;
  QPushButton* ok_;
};

void registerNumberScreens(Registry& r);

}  // namespace velm::app
