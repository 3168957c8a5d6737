#pragma once
// The dialogs service of tests: answers given in advance, nothing shown and nothing blocking.
// Every box is recorded. A question without a queued answer gets its default answer (as if the
// user pressed Enter); a folder choice without a queued folder is cancelled.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "app/ui/dialog_service.h"

namespace velm::app {

class ScriptedDialogs : public Dialogs {
 public:
  enum class Kind { Information, Warning, Question, Folder, Preview };
  struct Shown {
    Kind kind;
    QString text;
    Buttons buttons = Buttons::YesNo;  // questions only
    Answer answer = Answer::Ok;        // what the box answered (questions only)
    QString title = Dialogs::title();  // the box's title (notices)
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

  using Dialogs::information;
  using Dialogs::warning;
  void information(const QString& text, const QString& boxTitle) override;
  void warning(const QString& text, const QString& boxTitle) override;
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
