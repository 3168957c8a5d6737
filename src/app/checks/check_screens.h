#pragma once
// The screens of base-table validation: the all-tables check screens check1 and check1_nj, the
// single-school check screen dmcheckx, and the check before reporting all base tables upward.
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/drop_list.h"
#include "app/ui/screen.h"
#include "core/checks/programs.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velm::app {

struct AppContext;
class Registry;

// What the check screens of an edition or a variant differ in: their table list, the pick list
// of the one-unit screen and its records, and the runs the buttons start.
struct CheckFamily {
  std::vector<checks::TableEntry> tables;
  QString unitCaption;           // caption of the one-unit screen
  std::string pickList;          // combtemp, combtempzp: code and name in its first two fields
  std::string selection;         // xxflag1, xxflagzp1: deltab and the code chosen last
  std::string lastChosen;        // combxxdm, combdist
  bool keepsTableEntry = false;  // the one-school screen writes the chosen entry into combt1na
  // Records the unit to check; false when the register does not hold it.
  std::function<bool(const model::Installation&, const std::string& code)> record;
  std::function<void(checks::CheckRun&, bool institutionCodes)> all;
  std::function<void(checks::CheckRun&)> unitAll;
};
// The school edition's screens: check1, check1_nj, dmcheckx.
const CheckFamily& schoolCheckFamily();

class CheckScreen : public Screen {
  Q_OBJECT
 public:
  enum class Kind { All, AllWithoutInstitutionCodes, School };
  // `registerPath`: the one-unit screen's argument, kept in the selection record's deltab.
  CheckScreen(AppContext& ctx, Kind kind, const QString& registerPath = {},
              QWidget* parent = nullptr);
  CheckScreen(AppContext& ctx, Kind kind, const CheckFamily& family,
              const QString& registerPath = {}, QWidget* parent = nullptr);

  DropList* schoolList() const { return schools_; }  // dmcheckx only
  QRadioButton* allTables() const { return all_; }
  QRadioButton* oneTable() const { return one_; }
  DropList* tableList() const { return tables_; }
  QLabel* tableHeading() const { return tableHeading_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* backButton() const { return back_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void chooseScope();
  void confirm();
  void back();
  // Looks the school of the list up in the register and records it as the school to check;
  // false (with its message) when the register does not hold it. An empty list records nothing.
  bool recordSchool();
  bool presetSchool();
  QString chosenSchool() const;

  AppContext& ctx_;
  Kind kind_;
  const CheckFamily& family_;
  DropList* schools_ = nullptr;
  QRadioButton* all_;
  QRadioButton* one_;
  DropList* tables_;
  QLabel* tableHeading_;
  QPushButton* ok_;
  QPushButton* back_;
  QString recorded_;  // the school last recorded by leaving the list
};

// "数据管理" > "数据上报" > "全部基表数据上报": the question, then the checks and sderrzjj, or
// sendzjj at once.
void askPreUploadCheck(AppContext& ctx);

// Registers check1, check1_nj, dmcheckx, sendzjjask and the check programs.
void registerCheckScreens(Registry& r);

}  // namespace velm::app
