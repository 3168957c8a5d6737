/*
 * Binds the filler names of batch rows to the functions that fill the print work tables. One
 * static map holds each name's argument count and callable; parseBatches tests every form row
 * against it, and runFiller tests again because it takes a name and arguments from any caller. The
 * lambdas index their arguments unchecked, so a count test has to come before each call. The
 * embedded batches are parsed once, on first use, and kept for the rest of the run.
 */
#include "core/print/batches.h"

#include <algorithm>
#include <functional>
#include <map>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/shipped.h"
#include "core/print/fillers.h"
#include "core/print/layout.h"
#include "core/print/transcription_prints.h"
#include "core/print/work_tables.h"

namespace velm::print {
namespace {

using Filler = std::function<FillResult(model::RunContext&, const std::vector<std::string>&)>;

// An emptied work table holding one blank record: the blank register form and cover sheet.
FillResult oneBlank(model::RunContext& run, const std::string& work) {
  const WorkTableDecl* w = findWorkTable(work);
  if (!w) throw Error("未知的打印工作表 " + work);
  dbf::Table t(w->decl.structure);
  t.appendBlank();
  FillResult r;
  r.rows = 1;
  writeWorkTable(run.installation(), work, std::move(t), r);
  return r;
}

// Maps a filler's name to its argument count and callable. The count must cover the highest index
// the lambda reads: one that uses a[2] needs 3. Names are matched exactly, with no case folding,
// so a row has to spell them as they stand here.
const std::map<std::string, std::pair<std::size_t, Filler>>& fillers() {
  using A = std::vector<std::string>;
  static const std::map<std::string, std::pair<std::size_t, Filler>> all{
      {"genpremp", {2, [](model::RunContext& r, const A& a) { return genpremp(r, a[0], a[1]); }}},
      {"genpremp-training",
       {2, [](model::RunContext& r,
              const A& a) { return genpremp(r, a[0], a[1], model::Edition::Training); }}},
      {"genprepz", {2, [](model::RunContext& r, const A& a) { return genprepz(r, a[0], a[1]); }}},
      {"genprep1", {1, [](model::RunContext& r, const A& a) { return genprep1(r, a[0]); }}},
      {"genprdax", {2, [](model::RunContext& r, const A& a) { return genprdax(r, a[0], a[1]); }}},
      {"genprdax-training",
       {2, [](model::RunContext& r,
              const A& a) { return genprdax(r, a[0], a[1], model::Edition::Training); }}},
      {"genprdaz", {2, [](model::RunContext& r, const A& a) { return genprdaz(r, a[0], a[1]); }}},
      {"genprdaz-cover",
       {2, [](model::RunContext& r, const A& a) { return genprdaz(r, a[0], a[1], true); }}},
      {"blank1", {1, [](model::RunContext& r, const A& a) { return oneBlank(r, a[0]); }}},
      // The blank summary form of zjz12 with its blank cover sheet.
      {"genpremp-cover",
       {2,
        [](model::RunContext& r, const A& a) {
          FillResult f = genpremp(r, a[0], a[1]);
          // The cover's table name is the form's with its last two characters replaced, so zjz12
          // gives zjz11; the argument therefore needs at least two characters. Only the cover's
          // tables are taken over, and the row count stays that of the form.
          FillResult cover = oneBlank(r, a[0].substr(0, a[0].size() - 2) + "11");
          f.tables.merge(cover.tables);
          return f;
        }}},
      {"glprglqb",
       {3, [](model::RunContext& r, const A& a) { return glprglqb(r, a[0], a[1], a[2]); }}},
      {"glprjgqb",
       {3, [](model::RunContext& r, const A& a) { return glprjgqb(r, a[0], a[1], a[2]); }}},
      {"transcription",
       {3,
        [](model::RunContext& r, const A& a) { return wholeTranscription(r, a[0], a[1], a[2]); }}},
      {"glprglqbzp",
       {3, [](model::RunContext& r,
              const A& a) { return glprglqb(r, a[0], a[1], a[2], model::Edition::Training); }}},
      {"glprjgqbzp",
       {3, [](model::RunContext& r,
              const A& a) { return glprjgqb(r, a[0], a[1], a[2], model::Edition::Training); }}},
      {"transcription-training",
       {3,
        [](model::RunContext& r, const A& a) {
          return wholeTranscription(r, a[0], a[1], a[2], model::Edition::Training);
        }}},
      {"genprdafzp",
       {2, [](model::RunContext& r, const A& a) { return genprdafzp(r, a[0], a[1]); }}},
  };
  return all;
}

}  // namespace

// Rows are tab-separated, and a form row belongs to the last batch row above it, so their order
// matters. The first faulty row throws, which means a caller never gets a partial list.
std::vector<PrintBatchDesc> parseBatches(std::string_view text, const std::string& name) {
  std::vector<PrintBatchDesc> out;
  const text::LineFile file(text, name);
  for (const text::Line& line : file.lines()) {
    const std::vector<std::string> cell = text::split(line.text, '\t');
    if (cell[0] == "batch") {
      if (cell.size() < 4) throw line.error("batch 缺少内容");
      PrintBatchDesc b;
      b.name = text::asciiLower(cell[1]);
      b.caption = cell[2];
      if (cell[3] == "printer")
        b.output = BatchOutput::Printer;
      else if (cell[3] == "preview")
        b.output = BatchOutput::Preview;
      else
        throw line.error("未知的输出 " + cell[3]);
      out.push_back(std::move(b));
    } else if (cell[0] == "form") {
      if (out.empty()) throw line.error("form 不在 batch 之内");
      if (cell.size() < 3) throw line.error("form 缺少内容");
      // Everything from the fourth cell on is an argument, so a row of exactly three cells has
      // none. The size test above keeps begin() + 3 within the row. The layout name is lowered,
      // the filler name is not.
      BatchForm f{text::asciiLower(cell[1]), cell[2], {cell.begin() + 3, cell.end()}};
      const auto it = fillers().find(f.filler);
      if (it == fillers().end()) throw line.error("未知的填表程序 " + f.filler);
      if (f.args.size() != it->second.first) throw line.error(f.filler + " 的参数个数不对");
      out.back().forms.push_back(std::move(f));
    } else {
      throw line.error("未知的项目 " + cell[0]);
    }
  }
  return out;
}

const std::vector<PrintBatchDesc>& printBatches() {
  static const std::vector<PrintBatchDesc> all = [] {
    const auto& data = model::embeddedData();
    const auto it = data.find("layouts/batches.txt");
    // Without the embedded text there are simply no batches, and findPrintBatch then returns null
    // for every name; a malformed text throws instead.
    return it == data.end() ? std::vector<PrintBatchDesc>{} : parseBatches(it->second, it->first);
  }();
  return all;
}

// Batch names were lowered when parsed, so lowering the key alone makes the lookup ignore ASCII
// case. The pointer leads into the static vector and stays valid for the rest of the run.
const PrintBatchDesc* findPrintBatch(std::string_view name) {
  const std::string key = text::asciiLower(name);
  for (const PrintBatchDesc& b : printBatches())
    if (b.name == key) return &b;
  return nullptr;
}

const std::vector<std::string>& fillerNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    // The names come out in the map's sorted order, not in the order they are written above.
    for (const auto& [k, v] : fillers()) n.push_back(k);
    return n;
  }();
  return names;
}

FillResult runFiller(model::RunContext& run, std::string_view filler,
                     const std::vector<std::string>& args) {
  const auto it = fillers().find(std::string(filler));
  if (it == fillers().end()) throw Error("未知的填表程序 " + std::string(filler));
  if (args.size() != it->second.first) throw Error(std::string(filler) + " 的参数个数不对");
  return it->second.second(run, args);
}

// Only missing layouts end up in the returned list. An unknown filler or a wrong argument count
// throws while printBatches() parses the rows, so it reaches the caller as an Error.
std::vector<std::string> checkBatches() {
  std::vector<std::string> faults;
  for (const PrintBatchDesc& b : printBatches())
    for (const BatchForm& f : b.forms)
      if (!findLayout(f.layout)) faults.push_back(b.name + ": 报表格式 " + f.layout + " 不存在");
  return faults;
}

}  // namespace velm::print
