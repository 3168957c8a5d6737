#pragma once
// Every notice, question and folder choice of the system goes through one interface, so that
// screens can be driven by tests whose answers are scripted. Message boxes are titled
// "信息窗口".
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include <QWidget>

class QPrintPreviewDialog;

namespace velm::app {

// Loads Qt's own Chinese translation, so that the stock dialogs (message boxes, printer and
// file dialogs) read 确定/取消/是/否/打印. False when the translation is not installed.
bool installQtChinese();

enum class Buttons { YesNo, YesNoCancel, OkCancel };
enum class Answer { Ok, Cancel, Yes, No };

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  static QString title();  // "信息窗口"

  // A notice with the information icon and OK.
  virtual void information(const QString& text) = 0;
  // A notice with the exclamation icon and OK.
  virtual void warning(const QString& text) = 0;
  // A question with the given buttons; defaultAnswer is the button Enter presses. Closing the
  // box without a choice answers Cancel where there is one, else No.
  virtual Answer question(const QString& text, Buttons buttons, Answer defaultAnswer) = 0;
  // A folder chosen by the user, or an empty text when the choice was cancelled.
  virtual QString chooseFolder(const QString& caption, const QString& startFolder) = 0;
  // Shows a print preview until the user prints or closes it.
  virtual void printPreview(QPrintPreviewDialog& dialog);
};

// Message boxes and the folder dialog of Qt, over the active window.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParentWidget(QWidget* parent) { parent_ = parent; }

  void information(const QString& text) override;
  void warning(const QString& text) override;
  Answer question(const QString& text, Buttons buttons, Answer defaultAnswer) override;
  QString chooseFolder(const QString& caption, const QString& startFolder) override;

 private:
  QWidget* parent() const;
  QPointer<QWidget> parent_;
};

// Answers given in advance, for tests: nothing is shown and nothing blocks. Every box is
// recorded. A question without a queued answer gets its default answer (as if the user pressed
// Enter); a folder choice without a queued folder is cancelled.
class ScriptedDialogs : public Dialogs {
 public:
  enum class Kind { Information, Warning, Question, Folder, Preview };
  struct Shown {
    Kind kind;
    QString text;
    Buttons buttons = Buttons::YesNo;  // questions only
    Answer answer = Answer::Ok;        // what the box answered (questions only)
  };

  void queueAnswer(Answer a) { answers_.push_back(a); }
  void queueFolder(const QString& folder) { folders_.push_back(folder); }

  const std::vector<Shown>& shown() const { return shown_; }
  QStringList texts() const;
  // True when some box shown so far contains the fragment.
  bool showed(const QString& fragment) const;
  std::size_t pendingAnswers() const { return answers_.size() + folders_.size(); }
  void clear() { shown_.clear(); }

  // Called after each box is recorded: a test can act "while the box is open".
  std::function<void(const Shown&)> onShow;

  void information(const QString& text) override;
  void warning(const QString& text) override;
  Answer question(const QString& text, Buttons buttons, Answer defaultAnswer) override;
  QString chooseFolder(const QString& caption, const QString& startFolder) override;
  // Recorded with the preview's title; onPreview, when set, acts on the open preview.
  void printPreview(QPrintPreviewDialog& dialog) override;
  std::function<void(QPrintPreviewDialog&)> onPreview;

 private:
  void record(Shown s);
  std::deque<Answer> answers_;
  std::deque<QString> folders_;
  std::vector<Shown> shown_;
};

}  // namespace velm::app
