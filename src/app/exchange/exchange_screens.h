#pragma once
// The sending and receiving screens of both editions: one folder screen over a descriptor,
// the pre-upload check reports and the check questions of the training edition.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

#include "app/ui/button_row.h"
#include "app/ui/drop_list.h"
#include "app/ui/screen.h"
#include "core/exchange/common.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velm::app {

struct AppContext;
class MultiSelectList;
class Registry;
class WaitWindow;

// The desktop services of the exchange: the dialogs service for questions, the trash, the
// free space of a folder, and wait windows that do not wait for the user.
class ExchangeHost : public exchange::Host {
 public:
  explicit ExchangeHost(AppContext& ctx) : ctx_(ctx) {}
  ~ExchangeHost() override;
  Answer askYesNoCancel(const std::string& question) override;
  bool askYesNo(const std::string& question) override;
  bool moveToTrash(const exchange::fs::path& p) override;
  std::optional<std::uint64_t> freeSpace(const exchange::fs::path& folder) override;
  void wait(const std::string& text) override;
  bool askOkCancel(const std::string& question) override;
  void notice(const std::string& text) override;

 private:
  AppContext& ctx_;
  QPointer<WaitWindow> window_;
  bool toldNoTrash_ = false;
};

enum class FolderKind {
  SendSet,
  SendList,
  SendWhole,
  SendDepartment,
  ReceiveAll,
  ReceiveOne,
  Unconditional,
  Department,
  PlainExport,
  HeaderExport,   // the spreadsheet exports: `set` names the export's descriptor
  SingleExport,   // a header export of one table chosen from `entries`
  CheckMessages,  // the check messages to a workbook
  Import,         // the import of all base tables: `set` names the import
};

struct FolderScreenDesc {
  const char* name;  // registry name
  FolderKind kind;
  const char* set;                   // the core descriptor
  const char* line;                  // the first text of the line naming the work (UTF-8)
  std::vector<const char*> entries;  // the one-table list
  const char* caption = nullptr;     // the window's caption when not 数据上报 / 数据接收
};

const std::vector<FolderScreenDesc>& folderScreens();

class FolderScreen : public Screen {
  Q_OBJECT
 public:
  // args: the table name and caption word of a department-code receive.
  FolderScreen(AppContext& ctx, const FolderScreenDesc& desc,
               const std::vector<std::string>& args = {}, QWidget* parent = nullptr);

  QLineEdit* folderBox() const { return folder_; }
  QPushButton* browseButton() const { return browse_; }
  QPushButton* okButton() const { return buttons_.ok; }
  QPushButton* backButton() const { return buttons_.back; }
  QLabel* lineLabel() const { return line_; }
  MultiSelectList* tableSelect() const { return select_; }
  DropList* tableChoice() const { return choice_; }

  void accept();
  void goBack();

 private:
  void send();
  void receive();
  void exportWorkbooks();
  void importWorkbooks();
  void exportCheckMessages();
  // The folder box's checks; false after a refusal shown.
  bool folderOk();

  AppContext& ctx_;
  const FolderScreenDesc& desc_;
  QString deptTable_, deptWord_;
  QLineEdit* folder_ = nullptr;
  QPushButton* browse_ = nullptr;
  OkBackRow buttons_;
  QLabel* line_ = nullptr;
  MultiSelectList* select_ = nullptr;
  DropList* choice_ = nullptr;
};

// The end of a workbook export: its closing text ("完成！" standing a moment, anything else in
// a box) with, under it, how many files went into which folder.
void showExportEnd(AppContext& ctx, ExchangeHost& host, const std::string& closing,
                   std::size_t written, const exchange::fs::path& folder);

void registerExchangeScreens(Registry& r);

}  // namespace velm::app
