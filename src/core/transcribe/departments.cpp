/*
 * Loads the department table once, keeping every live record in stored order and an index from
 * code to position. find() answers from the index and ofLevel() from a scan of the records, so
 * neither goes back to the file.
 */
#include "core/transcribe/departments.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/structures.h"

namespace velm::transcribe {

Departments::Departments(const model::Installation& inst, std::string_view table,
                         std::size_t width) {
  try {
    dbf::Table t = model::openTable(inst, table);
    const int fc = t.findField("distcode"), fn = t.findField("distname"), fx = t.findField("xz"),
              fs = t.findField("sxcode");
    if (fc < 0) return;
    t.forEachLive([&](std::size_t r) {
      Department d;
      // Cutting and padding give every code exactly `width` characters, so a lookup key must be
      // padded to the same width to match.
      d.code = text::padRight(text::cut(t.raw(r, fc), width), width);
      if (fn >= 0) d.name = std::string(t.text(r, fn));
      if (fx >= 0) d.xz = std::string(t.text(r, fx));
      if (fs >= 0) d.sxcode = std::string(t.raw(r, fs));
      // A repeated code keeps its first position here, though all_ holds each of its records.
      first_.try_emplace(d.code, all_.size());
      all_.push_back(std::move(d));
    });
  } catch (const Error&) {
    // An error part-way through the read also drops the rows already taken, so the list is never
    // half filled.
    all_.clear();
    first_.clear();
  }
}

const Department* Departments::find(const std::string& code) const {
  auto it = first_.find(code);
  return it == first_.end() ? nullptr : &all_[it->second];
}

std::vector<std::string> Departments::ofLevel(char level, std::string_view currentSchool) const {
  std::vector<std::string> out;
  const std::string school = text::padRight(text::cut(currentSchool, 10), 10);
  const bool noSchool = text::trim(currentSchool).empty();
  for (const Department& d : all_) {
    std::string_view c = d.code;
    bool take = false;
    switch (level) {
      case '2':
        take = c.substr(2) == "00000000" && c.substr(0, 2) >= "11" && c.substr(0, 2) <= "65";
        break;
      case '3':
        // For school 3201050001 this takes 3203000000: same first two digits, third and fourth not
        // "00", the rest zeros.
        take = !noSchool && c.substr(4) == "000000" && c.substr(2, 2) != "00" &&
               c.substr(0, 2) == school.substr(0, 2);
        break;
      case '4':
        take = !noSchool && c.substr(6) == "0000" && c.substr(4, 2) != "00" &&
               c.substr(0, 4) == school.substr(0, 4);
        break;
      default:
        break;
    }
    if (take) out.push_back(d.code);
  }
  return out;
}

}  // namespace velm::transcribe
