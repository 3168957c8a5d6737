/*
 * Turns the text of a programs file into program declarations and batches, and finds a batch by
 * name. The parser carries one piece of state, the batch now open: while one is open a line adds
 * steps or closes it, otherwise a line declares programs or opens a batch. The shipped file is
 * parsed at the first request and kept, so references into it stay valid.
 */
#include "core/checks/program_file.h"

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/checks/programs.h"
#include "core/model/shipped.h"

namespace velm::checks {
namespace {

bool switchOf(const text::Line& line, const std::string& w) {
  if (w != "true" && w != "false") throw line.error("开关须为 true 或 false: " + w);
  return w == "true";
}

}  // namespace

ProgramFile parseProgramFile(std::string_view text, const std::string& name) {
  ProgramFile out;
  text::LineFile file(text, name, {text::Comments::Leading, true});
  Batch* open = nullptr;
  for (const text::Line& line : file.lines()) {
    const std::vector<std::string> w = text::words(line.text);
    const std::string& key = w[0];
    if (open) {
      if (key == "end" && w.size() == 1) {
        if (open->steps.empty()) throw line.error("批 " + open->name + " 没有程序");
        open = nullptr;
      } else if ((key == "run" || key == "step") && w.size() == 3) {
        open->steps.push_back({w[1], switchOf(line, w[2]), key == "step"});
      } else if (key == "tables" && w.size() == 3) {
        const std::vector<TableEntry> list = readTableList(w[1]);
        // Starts at 1, so the list's first entry gets no step. A later entry with code zjj231
        // becomes the step chkzjj231.
        for (std::size_t i = 1; i < list.size(); ++i)
          open->steps.push_back({"chk" + list[i].code, switchOf(line, w[2]), true});
      } else {
        throw line.error("批之内需要 run、step、tables 或 end");
      }
      continue;
    }
    if (key == "program" && (w.size() == 3 || (w.size() == 4 && w[3] == "every"))) {
      out.programs.push_back({w[1], w[2], w.size() == 4});
    } else if (key == "programs" && w.size() >= 3) {
      // Joins each prefix to each code: prefix chk and code zjj21 give the program chkzjj21 with
      // rule set zjj21.
      for (const TableEntry& e : readTableList(w[1]))
        for (std::size_t i = 2; i < w.size(); ++i)
          out.programs.push_back({w[i] + e.code, e.code, false});
    } else if (key == "batch" && w.size() >= 4) {
      auto [nameWord, rest] = text::firstWord(text::firstWord(line.text).second);
      auto [indentWord, title] = text::firstWord(rest);
      Batch b;
      b.name = std::string(nameWord);
      try {
        std::size_t used = 0;
        b.indent = std::stoi(std::string(indentWord), &used);
        // stoi stops at the first non-digit, so without the length test 12x would pass as 12. The
        // empty Error is caught just below and replaced by one that names the line.
        if (used != indentWord.size() || b.indent < 0) throw Error("");
      } catch (...) {
        throw line.error("缩进不是数字: " + std::string(indentWord));
      }
      b.title = text::fromUtf8(title);
      // Map entries keep their address as more batches are added, so open stays valid until its
      // end line.
      auto [it, added] = out.batches.emplace(b.name, std::move(b));
      if (!added) throw line.error("批重复: " + it->first);
      open = &it->second;
    } else {
      throw line.error("需要 program、programs 或 batch");
    }
  }
  if (open) throw file.error("批 " + open->name + " 缺少 end");
  return out;
}

const ProgramFile& shippedPrograms() {
  static const ProgramFile f =
      parseProgramFile(model::shippedFile("checks/programs.txt"), "checks/programs.txt");
  return f;
}

const Batch& batch(std::string_view name) {
  const auto& all = shippedPrograms().batches;
  auto it = all.find(name);
  if (it == all.end()) throw Error("没有检测批 " + std::string(name));
  return it->second;
}

}  // namespace velm::checks
