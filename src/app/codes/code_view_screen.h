#pragma once
// The code views cdxx, cdzpxj and cdzpfj: one screen over the view's descriptor, where the
// user picks a province and a code table, and the read-only listing it opens ("按 Ctrl Q 键打印"),
// closed by Esc, Ctrl+Q (which prints) or its close box.
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/screen.h"
#include "core/codes/code_views.h"

class QButtonGroup;
class QComboBox;
class QPushButton;
class QRadioButton;
class QTableView;

namespace velm::app {

struct AppContext;
class Registry;

// The province choice made last in a code view during the run (`recj`), shared by the views of
// both editions.
codes::RememberedProvince& rememberedProvince();

// Prints a listing; the default previews it on the printer of the settings.
using ListingPrinter = std::function<void(AppContext&, const print::Listing&)>;

// The rows of a listing for a table view; a cell becomes UTF-8 text only when it is shown, so a
// code table of millions of rows opens at once.
class CodeListingModel : public QAbstractTableModel {
 public:
  explicit CodeListingModel(codes::Listing listing, QObject* parent = nullptr)
      : QAbstractTableModel(parent), listing_(std::move(listing)) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex&) const override {
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }
  const codes::Listing& listing() const { return listing_; }

 private:
  codes::Listing listing_;
};

// The listing window. Closing it hands the code under the cursor over and, when Ctrl+Q closed it
// and the view's rule allows, prints every field of its rows once the window has gone; then the
// menu lock is cleared.
class CodeListing : public Screen {
  Q_OBJECT
 public:
  CodeListing(AppContext& ctx, codes::Listing listing, ListingPrinter printer,
              QWidget* parent = nullptr);

  QTableView* grid() const { return grid_; }
  const CodeListingModel* model() const { return model_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void leave(bool byCtrlQ);
  void finish();

  AppContext& ctx_;
  ListingPrinter printer_;
  CodeListingModel* model_;
  QTableView* grid_;
  bool byCtrlQ_ = false;
  bool finished_ = false;
};

class CodeViewScreen : public Screen {
  Q_OBJECT
 public:
  CodeViewScreen(AppContext& ctx, const codes::CodeViewDesc& view,
                 std::vector<codes::ProvinceChoice> provinces, QWidget* parent = nullptr);

  QComboBox* provinceList() const { return provinces_; }
  QRadioButton* optionButton(int option) const;  // from 0
  QPushButton* okButton() const { return ok_; }
  QPushButton* backButton() const { return back_; }
  void setPrinter(ListingPrinter printer) { printer_ = std::move(printer); }

  // Opens the view of an action name in the main window.
  static void open(AppContext& ctx, const codes::CodeViewDesc& view);

 private:
  void confirm();
  void goBack();

  AppContext& ctx_;
  const codes::CodeViewDesc& view_;
  std::vector<codes::ProvinceChoice> choices_;
  QComboBox* provinces_;
  QButtonGroup* options_;
  QPushButton* ok_;
  QPushButton* back_;
  ListingPrinter printer_;
};

// Registers cdxx, cdzpxj and cdzpfj.
void registerCodeViews(Registry& registry);

}  // namespace velm::app
