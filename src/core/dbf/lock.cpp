#include "dbf/lock.h"

#include "base/error.h"
#include "base/text.h"

namespace velm::dbf {

fs::path TableLock::lockFileFor(const fs::path& tablePath) {
  return tablePath.parent_path() / ("." + text::asciiLower(tablePath.filename().string()) + ".lck");
}

TableLock::TableLock(const fs::path& tablePath, Io& io) {
  std::string whyNot;
  lock_ = io.tryLock(lockFileFor(tablePath), whyNot);
  if (!lock_) {
    std::string m = tablePath.string() + " 正被其他程序使用，请稍后再试";
    if (!whyNot.empty()) m += "（无法加锁：" + whyNot + "）";
    throw Error(m);
  }
}

TableLock::~TableLock() = default;
TableLock::TableLock(TableLock&&) noexcept = default;

}  // namespace velm::dbf
