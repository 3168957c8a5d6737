#pragma once
// Every notice, question and folder choice of the system goes through one interface, so that
// screens can be driven by tests whose answers are scripted. Message boxes are titled
// "信息窗口" unless a box is given its own title.
#include <QString>

class QPrintPreviewDialog;

namespace velm::app {

enum class Buttons { YesNo, YesNoCancel, OkCancel };
enum class Answer { Ok, Cancel, Yes, No };

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  static QString title();  // "信息窗口"

  // A notice with the information icon and OK, under the given title.
  virtual void information(const QString& text, const QString& boxTitle) = 0;
  void information(const QString& text) { information(text, title()); }
  // A notice with the exclamation icon and OK, under the given title.
  virtual void warning(const QString& text, const QString& boxTitle) = 0;
  void warning(const QString& text) { warning(text, title()); }
  // A question with the given buttons; defaultAnswer is the button Enter presses. Closing the
  // box without a choice answers Cancel where there is one, else No.
  virtual Answer question(const QString& text, Buttons buttons, Answer defaultAnswer) = 0;
  // A folder chosen by the user, or an empty text when the choice was cancelled.
  virtual QString chooseFolder(const QString& caption, const QString& startFolder) = 0;
  // The chosen folder ending in a separator, as a folder box shows it; empty when cancelled.
  QString chooseFolderForBox(const QString& caption, const QString& startFolder);
  // Shows a print preview until the user prints or closes it.
  virtual void printPreview(QPrintPreviewDialog& dialog);
};

}  // namespace velm::app
