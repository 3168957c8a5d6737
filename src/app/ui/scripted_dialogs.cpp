/*
 * Turns calls for a box into entries of a list: a reply is settled first, then record() stores the
 * entry, runs onShow on it and restores the focus. Answers and folders wait in separate first-in,
 * first-out queues, so order matters only within each.
 */
#include "app/ui/scripted_dialogs.h"

#include <QPrintPreviewDialog>

#include "app/ui/screen.h"

namespace velm::app {

void ScriptedDialogs::record(Shown s) {
  shown_.push_back(std::move(s));
  if (onShow) onShow(shown_.back());
  // The box has closed: the keyboard goes back as after a shown one.
  returnKeyFocus();
}

QStringList ScriptedDialogs::texts() const {
  QStringList out;
  for (const Shown& s : shown_) out << s.text;
  return out;
}

bool ScriptedDialogs::showed(const QString& fragment) const {
  for (const Shown& s : shown_)
    if (s.text.contains(fragment)) return true;
  return false;
}

void ScriptedDialogs::information(const QString& text, const QString& boxTitle) {
  // The buttons and the answer only fill their places so that the title can follow; a notice has
  // no use for them.
  record({Kind::Information, text, Buttons::YesNo, Answer::Ok, boxTitle});
}

void ScriptedDialogs::warning(const QString& text, const QString& boxTitle) {
  record({Kind::Warning, text, Buttons::YesNo, Answer::Ok, boxTitle});
}

Answer ScriptedDialogs::question(const QString& text, Buttons buttons, Answer defaultAnswer) {
  Answer a = defaultAnswer;
  if (!answers_.empty()) {
    // Taken before record() runs onShow, so an answer queued from there serves the next question.
    a = answers_.front();
    answers_.pop_front();
  }
  record({Kind::Question, text, buttons, a});
  return a;
}

QString ScriptedDialogs::chooseFolder(const QString& caption, const QString& /*startFolder*/) {
  QString folder;
  if (!folders_.empty()) {
    folder = folders_.front();
    folders_.pop_front();
  }
  record({Kind::Folder, caption});
  return folder;
}

void ScriptedDialogs::printPreview(QPrintPreviewDialog& dialog) {
  // onShow runs within this call, hence before onPreview.
  record({Kind::Preview, dialog.windowTitle()});
  if (onPreview) onPreview(dialog);
}

}  // namespace velm::app
