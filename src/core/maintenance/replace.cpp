/*
 * Replaces codes, whole or by their leading digits, in the installation's tables or in a folder of
 * incoming data. Each replacement checks its input and returns a Refusal with the text and the
 * place for the focus; after that prepareWalk builds a plan and commitWalk carries it out. For the
 * installation, the flag records that remember a code are changed along with the tables through
 * followCodes; a folder run leaves them alone. Errors raised during the walk come back as refusals
 * when refusedAs recognises their text.
 */
#include "core/maintenance/replace.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/codes/code_rules.h"
#include "core/dbf/table.h"
#include "core/exchange/common.h"
#include "core/maintenance/walk.h"
#include "core/maintenance/walk_run.h"
#include "core/model/structures.h"

namespace velm::maintenance {

const char* const kNoIncomingFolder = "请按《浏览》按钮，选择待接收数据存放路径！";
const char* const kIncomingFolderMissing = "目录不存在,请重新选择待接收数据存放路径！";

namespace {

// The full code widths of the two editions' registers and department tables.
std::size_t schoolWidth() { return model::codeScheme(model::Edition::School).codeWidth; }
std::size_t trainingWidth() { return model::codeScheme(model::Edition::Training).codeWidth; }

// Shared by the whole-code replacement of repx10 and the prefix replacement, so both follow a code
// into the same records.
const HandOvers& schoolHandOvers() {
  static const HandOvers h = {{"flag1", {"xxdm"}},
                              {"xxflag1", {"xxdm", "combxxdm"}},
                              {"xxdm1", {"chkxxdm", "delxxdm", "xxdm"}}};
  return h;
}

// Whether a table holds a row whose code field is the code, compared padded to its width.
bool holdsCode(const dbf::Table& t, std::string_view field, const std::string& code) {
  const int f = t.field(field);
  const std::size_t width = static_cast<std::size_t>(t.structure().field(f).width);
  // A code longer than the field cannot be stored in it. A shorter one is padded and compared
  // whole: "12345" in a field of ten never matches "1234567890".
  if (code.size() > width) return false;
  const std::string padded = text::padRight(code, width);
  bool found = false;
  t.forEachLive([&](std::size_t r) { found = found || t.raw(r, f) == padded; });
  return found;
}

// The hand-over records whose fields `renamed` maps to a new code go into the run's group.
void followCodes(model::RunContext& run, const HandOvers& handOvers,
                 const std::function<std::optional<std::string>(std::string_view)>& renamed) {
  const model::Installation& inst = run.installation();
  for (const auto& [record, fields] : handOvers) {
    dbf::Table t = model::openTable(inst, record, dbf::OpenMode::Exclusive);
    // Only the first live row of a hand-over record is looked at; a record without one has nothing
    // to follow.
    const std::vector<std::size_t> rows = t.live();
    if (rows.empty()) continue;
    bool changed = false;
    for (const std::string& f : fields) {
      const int k = t.findField(f);
      // A field the record does not have is passed over, and the other fields are still followed.
      if (k < 0) continue;
      if (auto code = renamed(text::trim(t.text(rows[0], k)))) {
        t.setText(rows[0], k, *code);
        changed = true;
      }
    }
    // Only records that really changed join the group to be written.
    if (changed) run.writes().add(std::move(t));
  }
}

// A refusal the walk raised (a new code that rows carry already) as the screen shows it.
template <typename F>
std::optional<Refusal> refusedAs(Focus focus, const std::vector<std::string>& refusals, F&& f) {
  try {
    f();
  } catch (const Error& e) {
    for (const std::string& r : refusals)
      if (e.what() == r) return Refusal{r, focus};
    // This text carries the code in question inside the brackets, so it cannot be listed
    // beforehand and is recognised by its beginning. Anything else is a real failure and goes on
    // to the caller.
    if (std::string_view(e.what()).find("置换后的学校代码[") == 0) return Refusal{e.what(), focus};
    throw;
  }
  return std::nullopt;
}

}  // namespace

const CodeReplacement& codeReplacement(std::string_view screen) {
  // The values are positional and follow CodeReplacement. The two department tables have an empty
  // text for the missing old code, which switches that refusal off in replaceCode.
  static const std::vector<CodeReplacement> all = {
      {"repx10", "zjj11", "xxdm", schoolWidth(), "原10位学校代码为空，请选择！",
       "置换的学校代码位数不够，请输入！", "置换的学校代码已存在，请重新输入！", schoolHandOvers()},
      {"repx12zp",
       "zpxj11",
       "xxdm",
       trainingWidth(),
       "原12位学校代码为空，请选择！",
       "置换的学校代码位数不够，请输入！",
       "置换的学校代码已存在，请重新输入！",
       {{"flagzp1", {"xxdm"}},
        {"xxflagzp1", {"xxdm", "combxxdm"}},
        {"xxdmzp1", {"chkxxdm", "delxxdm", "xxdm"}}}},
      {"repf12zp",
       "zpfj11",
       "distcode",
       trainingWidth(),
       "原12位单位代码为空，请选择！",
       "置换的单位代码位数不够，请输入！",
       "置换的单位代码已存在，请重新输入！",
       {{"flagzp1", {"distcode"}},
        {"xxflagzp1", {"distcode", "combdist"}},
        {"xxdmzp1", {"chkdist", "deldist", "distcode"}}}},
      {"repxxjdm",
       "xxjdm",
       "distcode",
       schoolWidth(),
       "",
       "置换的单位代码位数不够，请输入！",
       "置换的单位代码已存在，请重新输入！",
       {{"xxflag1", {"combdist"}}}},
      {"repxxjdmzp",
       "xxjdmzp",
       "distcode",
       trainingWidth(),
       "",
       "置换的单位代码位数不够，请输入！",
       "置换的单位代码已存在，请重新输入！",
       {{"xxflagzp1", {"combdist"}}}},
  };
  for (const CodeReplacement& r : all)
    if (r.walk == screen) return r;
  throw Error("没有这个代码置换: " + std::string(screen));
}

std::optional<Refusal> replaceCode(model::RunContext& run, const CodeReplacement& r,
                                   std::string_view oldCode, std::string_view newCode) {
  const model::Installation& inst = run.installation();
  const std::string oldC = text::trimmed(oldCode), newC = text::trimmed(newCode);
  // Where the variant has no text for it, a blank old code passes; the new code is still checked,
  // and the call then ends without a walk.
  if (oldC.empty() && !r.emptyOld.empty()) return Refusal{r.emptyOld, Focus::Stay};
  if (newC.size() < r.width) return Refusal{r.tooShort, Focus::NewCode};
  // A code the table's own editor would refuse is not written by a replacement either.
  if (auto why = codes::checkCodeForm(codes::codeRule(r.lookupTable), newC))
    return Refusal{*why, Focus::NewCode};
  // The register is asked before the walk is prepared. This also refuses a new code equal to the
  // old one when the register holds it.
  if (holdsCode(model::openTable(inst, r.lookupTable), r.keyField, newC))
    return Refusal{r.exists, Focus::NewCode};
  if (oldC.empty()) return std::nullopt;  // matches no row
  WalkArgs args;
  args.code = oldC;
  args.replacement = newC;
  args.existsMessage = r.exists;
  // The text given as existsMessage is also in the list here, so a clash met during the walk
  // returns as the same refusal as the register check above.
  return refusedAs(Focus::NewCode, {r.exists}, [&] {
    WalkPlan plan = prepareWalk(run, walk(r.walk), args);
    commitWalk(run, plan, [&] {
      followCodes(run, r.handOvers, [&](std::string_view stored) -> std::optional<std::string> {
        // Only a remembered code equal to the whole old one is changed; a record pointing at
        // another school keeps its value.
        if (stored == oldC) return newC;
        return std::nullopt;
      });
    });
  });
}

// ---- Incoming folder ----

std::optional<Refusal> checkIncomingFolder(const model::Installation& inst,
                                           std::string_view folderText, fs::path& folder) {
  const std::string text(text::trim(folderText));
  if (text.empty()) return Refusal{kNoIncomingFolder, Focus::Stay};
  // folder is set before the directory test, so it may hold an unusable path after a refusal;
  // callers use it only when nothing is returned.
  folder = fs::path(text);
  // With an error code, a path that cannot be examined counts as missing and does not throw.
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Refusal{kIncomingFolderMissing, Focus::Stay};
  (void)inst;
  return std::nullopt;
}

std::string missingFileNotice(const fs::path& file, const fs::path& folder) {
  std::string dir = folder.string();
  // The folder is shown with a closing slash, added only when it lacks one.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return file.string() + " 不存在，请将其拷贝到 " + dir + " 文件夹后再做置换。";
}

namespace {

// The folder's register, opened for a lookup; empty when the folder has none.
std::optional<dbf::Table> folderRegister(const model::Installation& inst, const fs::path& folder) {
  const fs::path p = exchange::findFile(inst.io(), folder, "zjj11.dbf");
  if (p.empty()) return std::nullopt;
  try {
    return dbf::Table::open(p, dbf::OpenMode::Shared, inst.io());
  } catch (const Error&) {
    // The message says nothing was replaced. That holds because both callers open the register
    // before any walk is prepared.
    throw Error("[" + inst.displayPathIn(p, folder) + "] 不是有效的表文件，未做任何置换！");
  }
}

}  // namespace

OldCodeLookup lookUpOldCode(const model::Installation& inst, std::string_view folderText,
                            std::string_view oldCode) {
  OldCodeLookup out;
  fs::path folder;
  // The refusal is stored and tested in one step; when there is none, folder is filled in.
  if ((out.refusal = checkIncomingFolder(inst, folderText, folder))) return out;
  const std::string code = text::trimmed(oldCode);
  std::optional<dbf::Table> reg = folderRegister(inst, folder);
  if (!reg) {
    // A folder without a register gives a notice, not a refusal, and the name stays empty.
    out.notice = missingFileNotice(folder / "zjj11.dbf", folder);
    return out;
  }
  const int key = reg->field("xxdm"), name = reg->field("xxmc");
  bool found = false;
  reg->forEachLive([&](std::size_t r) {
    // The test for an empty code keeps a blank input from matching a register record with a blank
    // code; it ends as not found.
    if (found || text::trim(reg->text(r, key)) != code || code.empty()) return;
    out.name = std::string(reg->text(r, name));
    found = true;
  });
  if (!found) out.refusal = Refusal{"您输入的原10位学校代码不存在，请重新输入！", Focus::OldCode};
  return out;
}

std::optional<Refusal> replaceCodeInFolder(model::RunContext& run, std::string_view folderText,
                                           std::string_view oldCode, std::string_view newCode,
                                           const std::function<void(const std::string&)>& notice) {
  const model::Installation& inst = run.installation();
  fs::path folder;
  if (auto r = checkIncomingFolder(inst, folderText, folder)) return r;
  const std::string oldC = text::trimmed(oldCode), newC = text::trimmed(newCode);
  // Either code being too short sends the focus to the old one. Whether the old code exists is not
  // asked here; lookUpOldCode answers that.
  if (oldC.size() < schoolWidth() || newC.size() < schoolWidth())
    return Refusal{"学校代码位数不够，请输入！", Focus::OldCode};
  if (auto why = codes::checkCodeForm(codes::codeRule("zjj11"), newC))
    return Refusal{*why, Focus::NewCode};
  std::optional<dbf::Table> reg = folderRegister(inst, folder);
  if (!reg) return Refusal{missingFileNotice(folder / "zjj11.dbf", folder), Focus::Stay, true};
  const std::string exists = "置换的学校代码已存在，请重新输入！";
  if (holdsCode(*reg, "xxdm", newC)) return Refusal{exists, Focus::NewCode};
  // The lookup's handle on the register is given up before the walk starts on the same folder.
  reg.reset();
  WalkArgs args;
  args.code = oldC;
  args.replacement = newC;
  args.existsMessage = exists;
  args.folder = folder;
  return refusedAs(Focus::NewCode, {exists}, [&] {
    WalkPlan plan = prepareWalk(run, walk("repx10js"), args);
    // Files the folder lacks do not stop the replacement; they are announced after the plan is
    // made and before anything is committed.
    if (notice)
      for (const fs::path& m : plan.missing) notice(missingFileNotice(m, folder));
    // No callback is passed: the flag records belong to the installation, and its own codes have
    // not changed.
    commitWalk(run, plan, {});
  });
}

// ---- Prefixes ----

std::string prefixCaption(int n) { return "请输入原10位学校代码的前" + std::to_string(n) + "位"; }

// With the ten-digit school code and n = 4 this reads "前4位，后6位保持不变".
std::string prefixWarningLine(int n) {
  return "前" + std::to_string(n) + "位，后" + std::to_string(static_cast<int>(schoolWidth()) - n) +
         "位保持不变";
}

std::optional<Refusal> replacePrefix(model::RunContext& run, int n, std::string_view oldPrefix,
                                     std::string_view newPrefix,
                                     std::optional<std::string_view> folderText,
                                     const std::function<void(const std::string&)>& notice) {
  const model::Installation& inst = run.installation();
  fs::path folder;
  // Without folderText the installation itself is meant and folder stays an empty path; the same
  // test later picks the walk and decides whether the flag records follow.
  if (folderText)
    if (auto r = checkIncomingFolder(inst, *folderText, folder)) return r;
  const std::string oldP = text::trimmed(oldPrefix), newP = text::trimmed(newPrefix);
  const std::size_t width = static_cast<std::size_t>(n);
  // Both prefixes must have exactly n characters, so a replaced code keeps its length and its
  // remaining digits keep their places.
  if (oldP.size() != width)
    return Refusal{"原10位学校代码前几位位数不够，请输入！", Focus::OldCode};
  if (newP.size() != width)
    return Refusal{"置换的学校代码前几位位数不够，请输入！", Focus::NewCode};
  WalkArgs args;
  args.code = oldP;
  args.replacement = newP;
  args.folder = folder;
  const codes::CodeRule& rule = codes::codeRule("zjj11");
  // A prefix alone cannot be held against the rule for a full code, so the walk is given a check
  // to apply to complete codes.
  args.refuseCode = [&rule](std::string_view code) { return codes::checkCodeForm(rule, code); };
  // rule.message is listed so that a resulting code of the wrong form comes back as a refusal. A
  // clash with an existing code is recognised in refusedAs by its opening words.
  return refusedAs(Focus::NewCode, {rule.message}, [&] {
    WalkPlan plan = prepareWalk(run, walk(folderText ? "repx10pljs" : "repx10pl"), args);
    if (notice)
      for (const fs::path& m : plan.missing) notice(missingFileNotice(m, folder));
    commitWalk(run, plan, [&] {
      if (folderText) return;
      followCodes(run, schoolHandOvers(),
                  [&](std::string_view stored) -> std::optional<std::string> {
                    // With "3301" to "3302", a remembered "3301001234" becomes "3302001234" and
                    // "3201001234" stays. A stored code shorter than the prefix cannot match, and
                    // equal prefixes leave the records unwritten.
                    if (oldP == newP || stored.substr(0, oldP.size()) != oldP) return std::nullopt;
                    return newP + std::string(stored.substr(oldP.size()));
                  });
    });
  });
}

}  // namespace velm::maintenance
