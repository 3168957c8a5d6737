#pragma once
// The edition choice `velmtjst`: a window without caption over the main window, with a button
// for the school edition, one for the training edition and one for exit, and a logo that a
// one-second timer slides in and then swaps.
#include <QPixmap>

#include "app/ui/screen.h"
#include "core/model/installation.h"

class QLabel;
class QPushButton;
class QTimer;

namespace velm::app {

class EditionChoice : public Screen {
  Q_OBJECT
 public:
  static constexpr int kWidth = 720;
  static constexpr int kHeight = 440;
  // Each tick moves a logo whose left edge lies right of kLogoEdge 10 pixels left, showing the
  // back picture; otherwise it goes back to kLogoRest showing the front picture. From kLogoStart
  // it slides in and then alternates between 271 and 281.
  static constexpr int kLogoStart = 381;
  static constexpr int kLogoEdge = 280;
  static constexpr int kLogoRest = 281;
  static constexpr int kLogoTop = 340;
  static constexpr int kLogoIntervalMs = 1000;

  explicit EditionChoice(const model::Installation& installation, QWidget* parent = nullptr);

  QPushButton* schoolButton() const { return school_; }
  QPushButton* trainingButton() const { return training_; }
  QPushButton* exitButton() const { return exit_; }
  QLabel* logo() const { return logo_; }
  QTimer* logoTimer() const { return timer_; }
  // The picture the logo shows ("graphics\e标.gif" or "graphics\ostrel标.gif").
  QString logoPicture() const { return logoPicture_; }

  // One tick of the logo timer.
  void stepLogo();

 signals:
  void schoolChosen();
  void trainingChosen();
  void exitRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPushButton* pictureButton(const QString& picture, const QString& name);
  void showLogo(bool front);

  const model::Installation& installation_;
  QPixmap background_;
  QPushButton* school_;
  QPushButton* training_;
  QPushButton* exit_;
  QPixmap logoFront_;
  QPixmap logoBack_;
  QLabel* logo_;
  QTimer* timer_;
  QString logoPicture_;
};

}  // namespace velm::app
