#pragma once
// The level and area set-up of both editions: the area lists offered at each step, the
// choices stored at once in the settings record, and the checks of OK.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/edition.h"
#include "core/model/installation.h"
#include "core/model/user_scope.h"

namespace velm::model {

struct Entry {
  std::string code;  // GBK bytes, trimmed
  std::string name;
};

// Provinces (codes with all but the first two digits zero, without the country), in the
// table's order; prefectures of a province and counties of a prefecture, ascending by code;
// schools of a county, ascending by code.
std::vector<Entry> provinces(const Installation& inst, Edition e);
std::vector<Entry> prefectures(const Installation& inst, Edition e, std::string_view province);
std::vector<Entry> counties(const Installation& inst, Edition e, std::string_view prefecture);
std::vector<Entry> schools(const Installation& inst, Edition e, std::string_view county);

// The stored choices.
struct SetupState {
  std::string level;  // level1
  Level levelKind = Level::Unknown;
  std::string kind;  // level2 (training edition)
  std::string dist1, dist2, dist3;
  std::string school;  // the school chosen at school level (scratch record)
};
SetupState readSetup(const Installation& inst, Edition e);

// Stored at once, as the user chooses. Choosing an area clears the areas below it (they no
// longer lie inside it); the area's name is stored beside its code for the captions.
void chooseLevel(const Installation& inst, Edition e, std::string_view level);
void chooseKind(const Installation& inst, std::string_view kind);
void chooseArea(const Installation& inst, Edition e, int depth, const Entry& area);
void chooseSchool(const Installation& inst, Edition e, std::string_view code);

// OK of the school edition: the message that refuses it (UTF-8), or nothing; on success the
// school (at school level) is recorded as the current school and as the unit under work.
std::optional<std::string> confirmSchoolSetup(const Installation& inst);

// OK of the training edition: the refusal, or the menu bar to install and the caption.
struct TrainingChoice {
  std::optional<std::string> refusal;
  std::string menuBar;  // "zpschool" / "zpnschoo"
  std::string caption;  // UTF-8
};
TrainingChoice confirmTrainingSetup(const Installation& inst);

// After an accepted OK at school level without a school (the county's register holds none
// yet): the notice saying where the school is entered and that it is then chosen here.
std::optional<std::string> missingSchoolNotice(const Installation& inst, Edition e);

// For the operations that work on the current school (sending, receiving, exports, one
// school's work): the refusal, naming what to do, while school level has no current school.
std::optional<std::string> currentSchoolRefusal(const Installation& inst, Edition e);
std::optional<std::string> currentSchoolRefusal(const UserScope& scope);

// The refusal of a school code the register does not hold, where the user is sent to the
// register editor: "您所设定的学校代码不存在，请在学校代码编辑中输入！".
extern const char* const kSchoolNotFound;

}  // namespace velm::model
