#pragma once
// A viewer shown before reporting upward goes on to the sending screen by a button of its own,
// the lock still set, and prints nothing (ReportViewer).
#include <QString>
#include <string>

namespace velm::app {

struct GoOn {
  QString caption;   // without its access key, which is S
  std::string next;  // the screen opened by it
};

}  // namespace velm::app
