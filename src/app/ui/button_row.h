#pragma once
// The centred row of a screen's closing buttons: two buttons 30 pixels apart in the middle, and
// the usual pair of "确定(&Y)" with a way back.
#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace velm::app {

// A button with an object name, by which tests and access keys find it.
QPushButton* namedButton(const QString& caption, const char* name, QWidget* parent);
// Two buttons side by side in the middle.
QHBoxLayout* buttonRow(QPushButton* left, QPushButton* right);

// "确定(&Y)" (object name "ok") and the way back (object name "back") in one row.
struct OkBackRow {
  QPushButton* ok = nullptr;
  QPushButton* back = nullptr;
  QHBoxLayout* layout = nullptr;
};
OkBackRow okBackRow(QWidget* parent, const QString& backCaption = QStringLiteral("返回(&R)"));

}  // namespace velm::app
