#pragma once
// The screens and menu operations of the completeness and year-on-year reports: the listing
// of format one and its export, the thresholds of format two, the grouping of the basic list,
// and the report batches of the completeness check, the school count and the basic list.
#include <QString>
#include <vector>

#include "app/ui/buffered_view.h"
#include "app/ui/screen.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace velm::print {
struct Layout;
}

namespace velm::app {

struct AppContext;
class Registry;
class RecordGrid;

// A year-on-year listing and its export, as an edition has them.
struct ListingScreenDesc {
  const char* name;        // registry name of the listing screen
  const char* table;       // the listing table
  const char* exportName;  // registry name of its export screen
  const char* baseName;    // UTF-8 stem of the exported workbooks
  const char* heading;     // UTF-8 heading of the export screen
  const char* ask;         // registry name of the menu batch: question, comparison, this screen
  const char* descriptor;  // the comparison's merge and listing descriptors
  const char* picture;     // operation picture while it runs; empty: none
};
const std::vector<ListingScreenDesc>& listingScreens();

// The listing in an editable grid; every button commits the edits first.
class ListingScreen : public Screen {
  Q_OBJECT
 public:
  ListingScreen(AppContext& ctx, const ListingScreenDesc& desc);
  ~ListingScreen() override;
  RecordGrid* grid() const { return grid_; }

 private:
  bool commit();
  void print();
  void exportIt();
  void leave();

  AppContext& ctx_;
  const ListingScreenDesc& desc_;
  const print::Layout* layout_;  // "p" + the table
  BufferedView view_;
  RecordGrid* grid_;
};

// The export of the listing into a chosen folder.
class ListingExportScreen : public Screen {
  Q_OBJECT
 public:
  ListingExportScreen(AppContext& ctx, const ListingScreenDesc& desc);
  QLineEdit* folderBox() const { return folder_; }

 private:
  void browse();
  void confirm();
  void back();

  AppContext& ctx_;
  const ListingScreenDesc& desc_;
  QLineEdit* folder_;
};

// The growth-rate thresholds (flag2zz): each box stored as it is left.
class ThresholdScreen : public Screen {
  Q_OBJECT
 public:
  explicit ThresholdScreen(AppContext& ctx);
  QLineEdit* box(const std::string& field) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Stores a box's value; false (with a message, the value kept in the box) when it failed.
  bool store(QLineEdit* box);
  void check();
  void back();

  AppContext& ctx_;
  std::vector<std::pair<std::string, QLineEdit*>> boxes_;
};

// The grouping of the basic list (jbqksort).
class GroupingScreen : public Screen {
  Q_OBJECT
 public:
  explicit GroupingScreen(AppContext& ctx);

 private:
  void confirm();
  void back();

  AppContext& ctx_;
  QButtonGroup* options_;
};

void openListingScreen(AppContext& ctx, const ListingScreenDesc& desc);

// Registers chkzjint, datacl, genjbqk, excljbqk, chkzzhis1ask, sndzzz, excelsndzzz, flag2zz and
// jbqksort.
void registerHistory(Registry& r);

}  // namespace velm::app
