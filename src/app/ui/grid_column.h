#pragma once
// One column of a record grid, as a screen's descriptor gives it.
#include <QString>
#include <QStringList>
#include <string>

#include "app/ui/input_guard.h"

namespace velm::app {

// One column of a record grid.
struct GridColumn {
  std::string field;  // the bound field
  QString header;
  int width = 100;  // pixels
  InputKind input = InputKind::Text;
  int maxBytes = 0;  // 0: the field's width
  bool editable = true;
  QStringList entries;  // not empty: a drop-down cell that also accepts typed text
};

}  // namespace velm::app
