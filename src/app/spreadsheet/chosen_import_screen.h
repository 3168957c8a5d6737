#pragma once
// The import of chosen base tables from plain workbooks (xls1tabn and its training twins): the
// tables picked in a multi-select list, one folder, and every chosen workbook checked before any
// table loads. The screen stays open while it loads; a refusal leaves it open with the lock.
#include <QString>
#include <QStringList>

#include "app/ui/button_row.h"
#include "app/ui/screen.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velm::spreadsheet {
struct BaseImport;
}

namespace velm::app {

struct AppContext;
class MultiSelectList;
class Registry;

class ChosenImportScreen : public Screen {
  Q_OBJECT
 public:
  ChosenImportScreen(AppContext& ctx, const spreadsheet::BaseImport& imp,
                     QWidget* parent = nullptr);

  // The settings key of a second workbook folder offered by the second browse button (that of a
  // sibling statistics program); the button is hidden while the key is unset.
  static constexpr const char* kSecondFolderKey = "import_second_folder";

  QLabel* lineLabel() const { return line_; }
  MultiSelectList* tableSelect() const { return select_; }
  QLineEdit* folderBox() const { return folder_; }
  QPushButton* browseButton() const { return browse_; }
  QPushButton* secondBrowseButton() const { return browseSecond_; }
  QPushButton* okButton() const { return buttons_.ok; }
  QPushButton* backButton() const { return buttons_.back; }

 private:
  void browseFrom(const QString& start);
  void accept();
  void goBack();

  AppContext& ctx_;
  const spreadsheet::BaseImport& imp_;
  QLabel* line_ = nullptr;
  MultiSelectList* select_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* browseSecond_ = nullptr;
  OkBackRow buttons_;
};

// Registers the chosen-table import screens of the three imports.
void registerChosenImportScreens(Registry& r);

}  // namespace velm::app
