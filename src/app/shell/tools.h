#pragma once
// The small tools of the menus: printer set-up, file explorer, survey year, e-mail, web link,
// and the wait for removable media.
#include <QString>

#include "app/ui/screen.h"

class QLineEdit;
class QPushButton;

namespace velm::app {

struct AppContext;

// A small screen with the common frame of the tools: its buttons close it and clear the lock.
class ToolScreen : public Screen {
  Q_OBJECT
 public:
  ToolScreen(AppContext& ctx, const QString& caption, QWidget* parent = nullptr);
  QPushButton* button(const QString& objectName) const;

 protected:
  QPushButton* addButton(const QString& caption, const QString& objectName);
  void finish();  // closes the screen and clears the lock
  AppContext& ctx_;
};

// commdlog, explore, year1, se_email, hyplink.
void openPrinterSetup(AppContext& ctx);
void openExplorer(AppContext& ctx);
void openSurveyYear(AppContext& ctx);
void openEmail(AppContext& ctx);
void openWebLink(AppContext& ctx);

// The survey-year screen, for tests.
class SurveyYearScreen : public ToolScreen {
  Q_OBJECT
 public:
  explicit SurveyYearScreen(AppContext& ctx, QWidget* parent = nullptr);
  QLineEdit* yearBox() const { return year_; }
  QLineEdit* nextYearBox() const { return next_; }

 private:
  void store();
  void confirm();
  QLineEdit* year_;
  QLineEdit* next_;
};

// waitdisk: the removable-media folder (chosen once and kept in the settings) once it is there;
// empty when the user cancels the choice or the wait (F11).
QString waitForRemovableMedia(AppContext& ctx);

}  // namespace velm::app
