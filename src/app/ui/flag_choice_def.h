#pragma once
// What a screen of choice buttons shows and where it records the choice (FlagChoiceScreen).
#include <QString>
#include <string>
#include <vector>

namespace velm::app {

struct FlagChoiceDef {
  struct Button {
    QString caption;    // "按省级码过录(&P)"
    QString name;       // object name
    std::string value;  // written into the field; empty: give up, nothing written
  };
  QString name;  // "gllevel"
  QString prompt;
  std::string table, field;  // "flag1", "gllevel"
  std::vector<Button> buttons;
  // The focus starts on the button of the value the field holds; with any other value on no
  // button.
  bool focusCurrent = false;
};
using FlagChoiceButton = FlagChoiceDef::Button;

}  // namespace velm::app
