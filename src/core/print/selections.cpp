/*
 * Describes the table-selection screens and turns a user's choice into the batch rows to print.
 * selectionScreens expands a compact table into a fixed list on first use; selectionEntries and
 * selectedForms take a descriptor and look its batch up by name on each call. Both read the same
 * argument of the same rows, so an entry listed by the first is matched by the second.
 */
#include "core/print/selections.h"

#include <algorithm>
#include <set>

#include "core/base/error.h"
#include "core/base/text.h"

namespace velm::print {

const std::vector<SelectionScreen>& selectionScreens() {
  // Built once on the first call and not changed after, so references to it and the pointers
  // findSelectionScreen returns stay valid while the program runs.
  static const std::vector<SelectionScreen> all = [] {
    using model::Edition;
    const std::string tables = "请选择要打印哪些表：";
    const std::string school = "请选择要预览打印学校";
    // For the entry glzjj21, selectedForms puts the layout pzjj21gl in place of the one in the
    // batch row.
    const std::vector<std::pair<std::string, std::string>> zjj21gl{{"glzjj21", "pzjj21gl"}};
    // name, preview caption, direct caption, prompt, edition, batch, entry argument, unit
    // field, stop at a misfit number, layouts in place of the rows'
    struct Pair {
      const char* name;
      const char* caption;
      const char* directCaption;  // nullptr: no direct twin
      std::string prompt;
      Edition edition;
      const char* batch;
      std::size_t entryArg;
      const char* unitField;
      bool stop;
      std::vector<std::pair<std::string, std::string>> layouts;
    };
    // prze1tab takes its entries from argument 1 of the batch rows, the others from argument 0. A
    // null direct caption yields the preview screen alone.
    const Pair pairs[] = {
        {"prz1tabn",
         "综表选定表预览打印",
         "综表选定表直接打印",
         tables,
         Edition::School,
         "przall",
         0,
         "",
         false,
         {}},
        {"prze1tab",
         "综表选定表预览打印",
         "综表选定表直接打印",
         tables,
         Edition::School,
         "przeall",
         1,
         "",
         false,
         {}},
        {"prj1tabn",
         "基表选定表预览打印",
         "基表选定表直接打印",
         school,
         Edition::School,
         "prj1all",
         0,
         "delxxdm",
         false,
         {}},
        {"przgtabn",
         "综表过录表选定表预览打印",
         "综表过录表选定表直接打印",
         "请选择要预览打印哪些综表过录表?",
         Edition::School,
         "przgall",
         0,
         "",
         true,
         {}},
        {"prjgtabn", "基表过录表选定表预览打印", "基表过录表选定表直接打印",
         "请选择要预览打印哪些基表过录表?", Edition::School, "prjgall", 0, "", true, zjj21gl},
        {"prjdtabn", "基表迭加表选定表预览打印", "基表迭加表选定表直接打印",
         "请选择要预览打印哪些迭加表：", Edition::School, "prjdall", 0, "", false, zjj21gl},
        {"prj1tabnzp",
         "基表选定表预览打印",
         nullptr,
         school,
         Edition::Training,
         "prj1zpall",
         0,
         "delxxdm",
         false,
         {}},
        {"prj1tabnfzp",
         "基表选定表预览打印",
         nullptr,
         school,
         Edition::Training,
         "prj1fzpall",
         0,
         "deldist",
         false,
         {}},
        {"prz1tabnzp",
         "综表选定表预览打印",
         nullptr,
         tables,
         Edition::Training,
         "przzpall",
         0,
         "",
         false,
         {}},
        {"przgtabnzp",
         "综表过录表选定表预览打印",
         nullptr,
         "请选择要预览打印哪些综表过录表?",
         Edition::Training,
         "przgzpall",
         0,
         "",
         true,
         {}},
        {"prjgtabnzp",
         "基表过录表选定表预览打印",
         nullptr,
         "请选择要预览打印哪些基表过录表?",
         Edition::Training,
         "prjgzpall",
         0,
         "",
         true,
         {}},
        {"prjdtabnzp",
         "基表迭加表选定表预览打印",
         nullptr,
         "请选择要预览打印哪些迭加表：",
         Edition::Training,
         "prjdzpall",
         0,
         "",
         false,
         {}},
    };
    std::vector<SelectionScreen> out;
    for (const Pair& p : pairs) {
      // Positional, so the order here must follow the members of SelectionScreen.
      SelectionScreen s{p.name,      p.caption, p.prompt,
                        p.edition,   p.batch,   p.entryArg,
                        p.unitField, p.stop,    BatchOutput::Preview,
                        p.layouts};
      out.push_back(s);
      if (p.directCaption) {
        // The preview screen is already stored as a copy, so s can be reused: prz1tabn becomes
        // prz1tabnp, with printer output but the same batch and prompt.
        s.name += "p";
        s.caption = p.directCaption;
        s.output = BatchOutput::Printer;
        out.push_back(s);
      }
    }
    return out;
  }();
  return all;
}

// Matches the name exactly, letter case included; null when there is none.
const SelectionScreen* findSelectionScreen(std::string_view name) {
  for (const SelectionScreen& s : selectionScreens())
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<std::string> selectionEntries(const SelectionScreen& s) {
  const PrintBatchDesc* b = findPrintBatch(s.batch);
  if (!b) throw Error("打印批次 " + s.batch + " 不存在");
  std::vector<std::string> out;
  // entryArg must index an existing argument in every row of the batch, since at() checks it.
  for (const BatchForm& f : b->forms) out.push_back(f.args.at(s.entryArg));
  return out;
}

std::vector<BatchForm> selectedForms(const SelectionScreen& s,
                                     const std::vector<std::string>& chosen) {
  const PrintBatchDesc* b = findPrintBatch(s.batch);
  if (!b) throw Error("打印批次 " + s.batch + " 不存在");
  // A set, so choosing an entry twice has the same effect as choosing it once.
  const std::set<std::string> wanted(chosen.begin(), chosen.end());
  std::vector<BatchForm> out;
  for (const BatchForm& f : b->forms) {
    const std::string& entry = f.args.at(s.entryArg);
    if (!wanted.count(entry)) continue;
    // Copied, so that a replaced layout does not alter the batch's own row.
    BatchForm form = f;
    for (const auto& [e, layout] : s.layouts)
      if (e == entry) form.layout = layout;
    out.push_back(std::move(form));
  }
  return out;
}

std::string selectionPrompt(const SelectionScreen& s, std::string_view unitCode) {
  // Without a unit field the prompt stands alone and unitCode is ignored.
  if (s.unitField.empty()) return s.prompt;
  return s.prompt + std::string(text::trim(unitCode)) + "的哪些表?";
}

}  // namespace velm::print
