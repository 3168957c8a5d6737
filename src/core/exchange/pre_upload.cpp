/*
 * Words the closing line of the check report from its row count and appends it.
 */
#include "exchange/pre_upload.h"

#include "base/text.h"
#include "model/report.h"

namespace velm::exchange {

std::string preUploadVerdict(std::size_t rows) {
  std::size_t n = rows > 0 ? rows - 1 : 0;
  if (n == 0) return std::string(30, ' ') + "***本次校验没有发现错误***";
  return std::string(26, ' ') + "***本次校验共有[ " + std::to_string(n) + " ]条警示信息***";
}

std::string addPreUploadVerdict(const model::Installation& inst) {
  model::MessageReport rep(inst);
  // The rows are counted before the blank lines are added, which would otherwise count as
  // findings.
  std::string line = preUploadVerdict(rep.rowCount());
  rep.blank();
  rep.blank();
  rep.addUtf8(line);
  rep.save();
  return line;
}

}  // namespace velm::exchange
