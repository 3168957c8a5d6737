/*
 * Shows the choice of edition as three picture buttons in a row over a background, with a logo
 * moved by a timer. The buttons only pass their clicks on as signals, so whoever listens decides
 * what follows. Each timer tick runs stepLogo, which moves the logo and changes its picture
 * through showLogo.
 */
#include "app/shell/edition_choice.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "app/ui/pictures.h"

namespace velm::app {

namespace {
const QString kLogoFront = QStringLiteral("graphics\\e标.gif");
const QString kLogoBack = QStringLiteral("graphics\\ostrel标.gif");
constexpr int kButtonTop = 165;
constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 120;
constexpr int kButtonGap = 30;  // (720 - 3 * 200) / 4
}  // namespace

// pictureButton reads installation_, so that member must stay declared ahead of the buttons:
// members are initialised in the order of their declaration.
EditionChoice::EditionChoice(const model::Installation& installation, QWidget* parent)
    : Screen(parent),
      installation_(installation),
      background_(loadPicture(installation, QStringLiteral("graphics\\fm.gif"))),
      school_(pictureButton(QStringLiteral("graphics\\n1.gif"), QStringLiteral("学校版"))),
      training_(pictureButton(QStringLiteral("graphics\\n2.gif"), QStringLiteral("培训版"))),
      exit_(pictureButton(QStringLiteral("graphics\\n4.gif"), QStringLiteral("退出"))),
      logoFront_(loadPicture(installation, kLogoFront)),
      logoBack_(loadPicture(installation, kLogoBack)),
      logo_(new QLabel(this)),
      timer_(new QTimer(this)) {
  setFixedSize(kWidth, kHeight);
  // The left edges come out at 30, 260 and 490; the last button ends at 690, which leaves 30
  // pixels on the right as well.
  int x = kButtonGap;
  for (QPushButton* b : {school_, training_, exit_}) {
    b->setGeometry(x, kButtonTop, kButtonWidth, kButtonHeight);
    x += kButtonWidth + kButtonGap;
  }
  connect(school_, &QPushButton::clicked, this, &EditionChoice::schoolChosen);
  connect(training_, &QPushButton::clicked, this, &EditionChoice::trainingChosen);
  connect(exit_, &QPushButton::clicked, this, &EditionChoice::exitRequested);

  logo_->setGeometry(kLogoStart, kLogoTop, 160, 48);
  showLogo(true);
  timer_->setInterval(kLogoIntervalMs);
  connect(timer_, &QTimer::timeout, this, &EditionChoice::stepLogo);
  timer_->start();
}

QPushButton* EditionChoice::pictureButton(const QString& picture, const QString& name) {
  auto* b = new QPushButton(this);
  makePictureButton(b, loadPicture(installation_, picture), name);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// From 381, ten ticks bring the logo to 281. That is still right of 280, so the eleventh moves it
// to 271, and the twelfth puts it back at 281.
void EditionChoice::stepLogo() {
  if (logo_->x() > kLogoEdge) {
    logo_->move(logo_->x() - 10, logo_->y());
    showLogo(false);
  } else {
    logo_->move(kLogoRest, logo_->y());
    showLogo(true);
  }
}

// Sets the name and the pixmap together, so logoPicture reports what the label shows.
void EditionChoice::showLogo(bool front) {
  logoPicture_ = front ? kLogoFront : kLogoBack;
  logo_->setPixmap(front ? logoFront_ : logoBack_);
}

void EditionChoice::paintEvent(QPaintEvent* /*event*/) { paintBackground(this, background_); }

}  // namespace velm::app
