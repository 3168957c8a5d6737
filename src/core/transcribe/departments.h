#pragma once
// The department code table (xxjdm) as the transcription reads it: loaded once per run, every
// lookup by a ten-character code finds the first stored record of that code. A missing or
// unreadable table reads as empty, so every area is named by its code and the header stays
// blank, each with its report line.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/installation.h"

namespace velm::transcribe {

struct Department {
  std::string code;  // distcode, ten characters (twelve in the training edition), GBK
  std::string name;  // distname without trailing blanks
  std::string xz;
  std::string sxcode;  // the training edition's attribute code, as stored
};

class Departments {
 public:
  // The school edition's xxjdm with ten-character codes, or another department table (the
  // training edition's xxjdmzp) with codes of its width.
  explicit Departments(const model::Installation& inst, std::string_view table = "xxjdm",
                       std::size_t width = 10);

  const Department* find(const std::string& code) const;
  const std::vector<Department>& all() const { return all_; }
  // The codes the transcription level lists, in stored order: level "2" the provinces "11" to
  // "65"; "3" the prefectures, "4" the counties of the current school's province or prefecture
  // (none when it is blank).
  std::vector<std::string> ofLevel(char level, std::string_view currentSchool) const;

 private:
  std::vector<Department> all_;
  std::unordered_map<std::string, std::size_t> first_;
};

}  // namespace velm::transcribe
