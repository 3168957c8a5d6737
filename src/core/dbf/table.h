#pragma once
// A dBASE table loaded for one operation, changed in memory and saved atomically.
//
// Records are kept as their stored bytes; fields are read and written through typed
// accessors. A record marked deleted is not data: `live()` and every engine operation skip
// it; `pack()` removes it. Row numbers are positions in stored order, from 0.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/dbf/decimal.h"
#include "core/dbf/io.h"
#include "core/dbf/lock.h"
#include "core/dbf/record_buffer.h"
#include "core/dbf/structure.h"

namespace velm::dbf {

class Index;

enum class OpenMode { Shared, Exclusive };

// dBASE files address their bytes with 32-bit offsets: no table or memo file is larger.
inline constexpr std::uint64_t kMaxTableFileBytes = std::uint64_t{1} << 31;

// Refuses, naming the table, a save whose file would be larger than kMaxTableFileBytes:
// checked before anything is written, so the table on disk stays as it was.
void refuseOversizedSave(const fs::path& table, std::uint64_t bytes);

namespace detail {

// What a table knows of the file it was loaded from or last saved to.
struct FileStamp {
  FileInfo info;
  std::uint64_t changes = 0;
  bool operator==(const FileStamp&) const = default;
};

// A table's data apart from its indexes: moved as a whole by the table's moves, so a member
// added here can never be left behind by them.
struct TableState {
  Structure structure_;
  fs::path path_;
  Io* io_ = nullptr;
  std::unique_ptr<TableLock> lock_;
  FileStamp stamp_;
  // The file's bytes as read (records from dataOffset_), or the records alone.
  RecordBuffer data_;
  std::size_t dataOffset_ = 0;
  std::size_t count_ = 0;
  std::uint8_t sourceVersion_ = 0;
  // The memo file's bytes when the memo file is ours to append to (FoxPro .fpt).
  std::string memoData_;
  std::uint32_t memoBlockSize_ = 64;
  bool memoAppendable_ = false;
  std::unordered_map<std::uint64_t, std::string> pendingMemos_;
  std::uint64_t version_ = 0;
};

}  // namespace detail

class Table : private detail::TableState {
 public:
  // An empty table in memory with the given structure; `save(path)` writes it.
  explicit Table(Structure s);
  Table(Table&&) noexcept;
  Table& operator=(Table&&) noexcept;
  ~Table();

  // Reads a table file. Exclusive mode holds an advisory lock until the table is destroyed
  // or `close()` is called. Throws velm::Error naming the file and the fault.
  static Table open(const fs::path& path, OpenMode mode = OpenMode::Shared, Io& io = systemIo());
  // Opens a table without a lock for reading, its records mapped from the file where the file
  // system allows it (mapped_file.h), else read as open() reads them. A file changed under the
  // map is told by fileUnchanged(); a truncated one reads zeros past its end, never a fault.
  // `workers` checks a large table's records on that many threads.
  // `build`, when given and the file has its fields, is a tag defined and built in the pass
  // that checks the records of a table kept as the file stores it (no memo): one pass over
  // them instead of two.
  struct OpenTag {
    std::string name;
    std::vector<std::string> fields;
  };
  static Table openMapped(const fs::path& path, Io& io = systemIo(), int workers = 1,
                          const OpenTag* build = nullptr);
  // Opens a table whose lock the caller already holds; the table keeps it.
  static Table open(const fs::path& path, TableLock lock, Io& io = systemIo());
  // The same emptied, as open() then zap() leave it, for a table about to be rebuilt: a file
  // kept in memory as it is stored (no memo, no field to convert) has its header read alone.
  static Table openEmpty(const fs::path& path, TableLock lock, Io& io = systemIo());
  // The structure of a table file, read from its header alone (the records are not read).
  static Structure readStructure(const fs::path& path, Io& io = systemIo());
  // Parses table bytes (and memo bytes when the table has a memo); `name` names the source in
  // error messages. Used by open() and by the fuzz target.
  static Table parse(std::string bytes, std::string_view memoBytes, const fs::path& name,
                     char memoKind = 0);
  // Writes a new empty table file for the structure, replacing any file of that name.
  static void create(const fs::path& path, const Structure& s, Io& io = systemIo());

  // Saves to the table's own path (or to `path`, which then becomes its path): a new file
  // beside the old, flushed, renamed over it. Throws velm::Error on failure; the table in
  // memory and the old file on disk are then unchanged.
  void save();
  void save(const fs::path& path);
  // The same through another file interface, for this save only (a table made in memory
  // otherwise writes through the system's).
  void save(const fs::path& path, Io& io);
  // Saves to the table's own path only when its file is still the one it was loaded from (or
  // last saved as); else throws velm::Error and writes nothing. Edit buffers commit this way,
  // so a row another writer saved meanwhile is never overwritten. With `records`, the file's
  // records must still have that fingerprint (storedRecordsPrint) too, so that a change in
  // place whose writer put the file's size and date back is told by its bytes; once the file
  // is this table's again (saved, or a save that failed after the check) it is updated.
  void saveIfUnchanged(std::uint64_t* records = nullptr);
  // A fingerprint of the records the file at path() holds now, its header aside.
  std::uint64_t storedRecordsPrint() const;
  // Saves several tables, each to its own path, as one group (dbf::WriteSet): all of them or
  // none. Throws velm::Error when the group could not be committed; every table is then as it
  // was on disk, and the tables in memory keep their changes.
  static void saveGroup(const std::vector<Table*>& tables);
  // Whether the file at path() is still the one the table was loaded from or last saved as.
  bool fileUnchanged() const;
  // Releases the lock (if any); the data stays readable in memory.
  void close();

  const fs::path& path() const { return path_; }
  const Structure& structure() const { return structure_; }
  int field(std::string_view name) const { return structure_.require(name); }
  int findField(std::string_view name) const { return structure_.find(name); }
  // The original file's version byte (0x03, 0xF5, 0x30 ...) or 0 for a table made in memory.
  std::uint8_t sourceVersion() const { return sourceVersion_; }

  // Rows in stored order, deleted ones included.
  std::size_t size() const { return count_; }
  // The bytes of the table file a save would write now (its memo file apart).
  std::uint64_t fileBytes() const {
    return 32 + 32 * static_cast<std::uint64_t>(structure_.fieldCount()) + 2 +
           count_ * static_cast<std::uint64_t>(structure_.recordLength());
  }
  // Rows not marked deleted, in stored order.
  std::vector<std::size_t> live() const;
  std::size_t liveCount() const;
  bool isDeleted(std::size_t row) const { return rec(row)[0] == '*'; }
  void setDeleted(std::size_t row, bool deleted);

  // Calls f(row) for every live row in stored order.
  template <class F>
  void forEachLive(F&& f) const {
    for (std::size_t r = 0; r < count_; ++r)
      if (rec(r)[0] != '*') f(r);
  }

  // The field's stored bytes (padded).
  std::string_view raw(std::size_t row, int field) const;
  // Text of a C field (or any field's stored text) without trailing blanks, in GBK bytes.
  std::string_view text(std::size_t row, int field) const;
  // Number of an N or F field; blank is zero. Throws velm::Error when the field holds no number.
  Decimal number(std::size_t row, int field) const;
  bool logical(std::size_t row, int field) const;
  // "YYYYMMDD" or empty.
  std::string_view date(std::size_t row, int field) const;
  std::string memo(std::size_t row, int field) const;
  bool isBlank(std::size_t row, int field) const;

  // Text is cut at the field's width without splitting a double-byte character.
  void setText(std::size_t row, int field, std::string_view gbk);
  // A value that does not fit the field's width is refused with velm::Error.
  void setNumber(std::size_t row, int field, Decimal value);
  void setLogical(std::size_t row, int field, bool value);
  // "YYYYMMDD" or empty.
  void setDate(std::size_t row, int field, std::string_view yyyymmdd);
  void setMemo(std::size_t row, int field, std::string_view gbk);
  void setBlank(std::size_t row, int field);
  // Sets a field from text of any type: C as is, N parsed, L from T/F/Y/N, D as YYYYMMDD.
  void setFromText(std::size_t row, int field, std::string_view gbk);
  // Copies one field value from another table's field, converting between types by text.
  void setFrom(std::size_t row, int field, const Table& src, std::size_t srcRow, int srcField);

  // Appends a blank record; returns its row.
  std::size_t appendBlank();
  // Appends a record given whole as its bytes (deletion flag first, the structure's record
  // length), copied once: what appendBlank and setRecord leave, without the blank fill and the
  // second copy. Throws velm::Error when the length differs. Returns its row.
  std::size_t appendRecord(std::string_view bytes);
  // Room for `rows` more records, so that appending them moves no record already held.
  void reserve(std::size_t rows);
  // Appends a copy of a record of a table with the same structure.
  std::size_t appendCopy(const Table& src, std::size_t srcRow);
  // Removes deleted rows.
  void pack();
  // Removes all rows.
  void zap();
  // Shortens the table to its first n rows (used by edit buffers to drop appended rows).
  void truncate(std::size_t n);

  // Whole record bytes, deletion flag first.
  std::string_view record(std::size_t row) const {
    return std::string_view(rec(row), static_cast<std::size_t>(structure_.recordLength()));
  }
  void setRecord(std::size_t row, std::string_view bytes);

  // Named index keys. A tag is a key of one or more fields; its index is built in memory on
  // first use and then kept up to date as rows change: a write to a field outside the key
  // costs nothing, a write to a key field, a deletion flag or an append moves one row in it.
  // The index stays valid when the table is moved.
  void defineTag(const std::string& name, std::vector<std::string> fields);
  bool hasTag(std::string_view name) const;
  // `workers` spreads its first build over that many threads (index.h).
  const Index& tag(std::string_view name, int workers = 1) const;
  // An index on the given fields, not named: a snapshot of the table as it is now, tied to this
  // table object (not kept up to date, not valid after the table is moved).
  Index index(const std::vector<std::string>& fields) const;

  // Bumped on every change.
  std::uint64_t version() const { return version_; }

  // Memo values set but not yet saved, by (row, field); edit buffers keep them to revert.
  struct PendingMemo {
    bool present = false;
    std::string value;
  };
  PendingMemo pendingMemo(std::size_t row, int field) const;
  void restorePendingMemo(std::size_t row, int field, const PendingMemo& m);

 private:
  Table();
  static Table openLocked(const fs::path& path, std::unique_ptr<TableLock> lock, Io& io,
                          bool mapped = false, int workers = 1, const OpenTag* build = nullptr);
  char* rec(std::size_t row) {
    return data_.data() + dataOffset_ + row * static_cast<std::size_t>(structure_.recordLength());
  }
  const char* rec(std::size_t row) const {
    return data_.data() + dataOffset_ + row * static_cast<std::size_t>(structure_.recordLength());
  }
  void checkRow(std::size_t row) const;
  void touch() { ++version_; }
  // Writes a field's bytes (its width of them) and keeps the built tags on that field in order.
  void writeField(std::size_t row, int field, const char* bytes);
  // The same for a text no wider than the field, padded with blanks in place (no copy first).
  void writeText(std::size_t row, int field, std::string_view cut);
  // Around a change of a row's bytes: the row leaves the built tags on `field` (every tag when
  // field is -1: the deletion flag or the whole record) and comes back in order after.
  void detachRow(std::size_t row, int field);
  void attachRow(std::size_t row, int field);
  // Drops built indexes (rows renumbered); tags on memo fields only, when `memoOnly`.
  void dropIndexes(bool memoOnly = false);
  void repointIndexes();
  // A moved-from table is empty.
  void clearMoved();
  std::string storedMemo(std::size_t row, int field) const;
  void saveImpl(const fs::path& path, bool onlyIfUnchanged = false,
                std::uint64_t* records = nullptr);
  // The fingerprint of the records in memory: after a save, those of the file.
  std::uint64_t recordsPrint() const;
  // Live memo bytes after the next save, blocks and memo file header included; `pending` gets
  // the part of them held by pending values.
  std::uint64_t liveMemoBytes(std::uint64_t& pending) const;
  // Counts a change of the file at `path` in its lock file, before the file is replaced.
  void bumpChangeCount(const fs::path& path);
  using FileStamp = detail::FileStamp;
  static FileStamp stampOf(Io& io, const fs::path& path);
  // The records with each memo pointing into a memo file written anew, and that file.
  struct MemoRewrite {
    std::string records, memo;
  };
  MemoRewrite memoRewrite() const;
  // The table after its memo file was replaced by `m`.
  void adoptMemoRewrite(MemoRewrite&& m);
  void saveRewrite(const fs::path& path, const fs::path& memoPath);
  void saveAppendMemo(const fs::path& path, const fs::path& memoPath);
  std::string headerBytes(std::uint8_t version) const;
  std::uint64_t memoKey(std::size_t row, int field) const {
    return static_cast<std::uint64_t>(row) * 256u + static_cast<std::uint64_t>(field);
  }

  struct TagDef {
    std::vector<std::string> fields;
    std::vector<int> fieldIdx;
    mutable std::unique_ptr<Index> built;
  };
  std::map<std::string, TagDef, std::less<>> tags_;

  friend class TableReader;
  friend class WriteSet;
};

// Path of the memo file that belongs to a table file (same stem, .fpt).
fs::path memoPathFor(const fs::path& tablePath);

}  // namespace velm::dbf
