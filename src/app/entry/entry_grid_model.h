#pragma once
// The rows of the base-table chooser and row editor, over a school's rows as core holds them:
// text cells in GBK, number cells right-aligned with zero shown blank, the always read-only
// columns grey, the form's protected cells, and (free rows) blank rows that become rows only
// once something is typed into them.
#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "core/model/form.h"

namespace velm::dbf {
class Table;
}
namespace velm::entry {
class SchoolRows;
}

namespace velm::app {

class EntryGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  EntryGridModel(const model::FormDescription& form, QObject* parent = nullptr);

  const model::FormDescription& form() const { return *form_; }
  // The editor: the school's rows, editable.
  void attach(entry::SchoolRows* rows);
  // The chooser: one blank row of a table without a file, every cell disabled.
  void attachBlank(dbf::Table* blank);
  void detach();
  void refresh();

  // The own-name column (free rows) is open only while a row is being entered.
  void setOwnNameOpen(bool open);
  bool ownNameOpen() const { return ownOpen_; }
  // Whether a cell's number text fits its field.
  bool fits(int column, const QString& text) const;
  int fieldWidth(int column) const;
  int decimals(int column) const;

  // Header texts as shown, broken into lines that fit their columns.
  void setShownHeaders(std::vector<QString> headers) { wrapped_ = std::move(headers); }

  // The form's protected cells. One already holding a non-zero value is shown marked and takes
  // only 0 (typed, or Delete), so the value can be mended; after that it is closed like the rest.
  std::function<bool(int viewRow, int column)> protectedCell;
  bool mendable(const QModelIndex& index) const;

  // Called once a row code typed into the key column has been taken into the row.
  std::function<void(int viewRow)> keyTaken;
  // Why a row's code cell is marked (shown as its tooltip, the code in red); empty: it is not.
  std::function<QString(int viewRow)> keyNote;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  dbf::Table* table() const;
  const model::FormDescription* form_;
  entry::SchoolRows* rows_ = nullptr;
  dbf::Table* blank_ = nullptr;
  std::vector<int> fields_;
  std::vector<QString> wrapped_;
  bool ownOpen_ = false;
};

}  // namespace velm::app
