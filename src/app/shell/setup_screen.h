#pragma once
// The set-up screens of both editions (velmtj1 and trvset1): level, kind of base tables
// (training edition), area and, at school level, the school. Every choice is stored at once;
// OK installs the edition's menu bar, back returns to the edition choice.
#include <QPointer>

#include "app/ui/drop_list.h"
#include "app/ui/screen.h"
#include "core/model/setup.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velm::app {

struct AppContext;

class SetupScreen : public Screen {
  Q_OBJECT
 public:
  SetupScreen(AppContext& ctx, model::Edition edition, QWidget* parent = nullptr);

  DropList* areaList(int depth) const { return areas_[depth - 1]; }
  DropList* schoolList() const { return school_; }
  QRadioButton* levelButton(const QString& level) const;
  QRadioButton* kindButton(const QString& kind) const;
  QPushButton* okButton() const { return ok_; }
  QPushButton* backButton() const { return back_; }

  // Opens the screen of an edition in the main window.
  static void open(AppContext& ctx, model::Edition edition);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void load();
  // Puts every control back to the stored choices after a choice could not be stored: read
  // again where the settings can be read, else as shown before the choice.
  void restore();
  // What the controls show of the stored choices, taken after each stored choice.
  void remember();
  void fillArea(int depth);
  void fillSchools();
  bool refill(int depth);
  void chooseLevel(const QString& level);
  void chooseKind(const QString& kind);
  void chooseArea(int depth, int index);
  void showSchoolRow();
  void confirm();
  void goBack();

  AppContext& ctx_;
  model::Edition edition_;
  QPixmap background_;
  QButtonGroup* levels_;
  QButtonGroup* kinds_ = nullptr;
  DropList* areas_[3];
  DropList* school_;
  QLabel* schoolLabel_;
  QPushButton* ok_;
  QPushButton* back_;
  bool loading_ = false;
  struct Shown {
    QString level, kind, areas[3], school;
  } shown_;
};

}  // namespace velm::app
