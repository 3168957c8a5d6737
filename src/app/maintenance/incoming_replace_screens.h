#pragma once
// The replacements that take typed codes: the single code in an incoming folder (repx10js) and
// the first N digits of many codes, in the database (repx10pl) or in an incoming folder
// (repx10pljs). The checks are core's; a missing file is told in a window that waits.
#include "app/ui/screen.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velm::app {

struct AppContext;

class IncomingCodeScreen : public Screen {
  Q_OBJECT
 public:
  explicit IncomingCodeScreen(AppContext& ctx);
  QLineEdit* folder() const { return folder_; }
  QLineEdit* oldCode() const { return old_; }
  QLineEdit* name() const { return name_; }
  QLineEdit* newCode() const { return new_; }
  QPushButton* browseButton() const { return browse_; }
  QPushButton* replaceButton() const { return replace_; }
  QPushButton* backButton() const { return back_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void lookUp(QWidget* next);
  void replace();

  AppContext& ctx_;
  QLineEdit* folder_;
  QPushButton* browse_;
  QLineEdit* old_;
  QLineEdit* name_;
  QLineEdit* new_;
  QPushButton* replace_;
  QPushButton* back_;
};

class PrefixReplaceScreen : public Screen {
  Q_OBJECT
 public:
  PrefixReplaceScreen(AppContext& ctx, bool incoming);
  QSpinBox* digits() const { return digits_; }
  QLabel* oldCaption() const { return oldCaption_; }
  QLabel* warningLine() const { return warningLine_; }
  QLineEdit* oldPrefix() const { return old_; }
  QLineEdit* newPrefix() const { return new_; }
  QLineEdit* folder() const { return folder_; }
  QPushButton* replaceButton() const { return replace_; }

 private:
  void follow(int n);
  void replace();

  AppContext& ctx_;
  bool incoming_;
  QLineEdit* folder_ = nullptr;
  QSpinBox* digits_;
  QLabel* oldCaption_;
  QLabel* warningLine_;
  QLineEdit* old_;
  QLineEdit* new_;
  QPushButton* replace_;
  QPushButton* back_;
};

// Shows a missing file's text in a window that stays until a key or a click.
void waitForKey(AppContext& ctx, const QString& text);

}  // namespace velm::app
