#pragma once
// delsdxzpx: the level and the areas of the training edition's one-area deletion, each choice
// written into flagzp1 the moment it is made.
#include "app/ui/screen.h"

class QButtonGroup;
class QComboBox;

namespace velm::app {

struct AppContext;

class AreaChoiceScreen : public Screen {
  Q_OBJECT
 public:
  explicit AreaChoiceScreen(AppContext& ctx);
  QButtonGroup* levels() const { return levels_; }
  QComboBox* list(int i) const { return lists_[i]; }

 private:
  // Fills list i (0 province, 1 prefecture, 2 county) from xxjdmzp under the list above it.
  void fill(int i);
  void store(const char* field, const std::string& value);

  AppContext& ctx_;
  QButtonGroup* levels_;
  QComboBox* lists_[3];
};

}  // namespace velm::app
