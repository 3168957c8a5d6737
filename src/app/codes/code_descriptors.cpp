// The members of the code-table pair: what differs between them is data
// (data/codes/editors.txt, read by the core); what each member does is the core's, joined
// here by the table's name.
#include "app/codes/code_descriptor.h"
#include "app/ui/widget_text.h"
#include "core/base/error.h"
#include "core/base/text.h"
#include "core/checks/programs.h"
#include "core/codes/department_edit.h"
#include "core/codes/editor_descriptions.h"
#include "core/codes/register_edit.h"
#include "core/model/area_filter.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/training/register_editors.h"

namespace velm::app {

namespace {

QStringList toList(const std::vector<std::string>& utf8) {
  QStringList out;
  for (const std::string& s : utf8) out << QString::fromStdString(s);
  return out;
}

// A name other than the two listed, the empty one included, gives plain text input and raises no
// error, so a misspelt name in the descriptions shows up only as a box that accepts any text.
InputKind inputOf(const std::string& name) {
  if (name == "digits") return InputKind::Digits;
  if (name == "phone") return InputKind::Phone;
  return InputKind::Text;
}

// Falls back to the school list for an unlisted name. A new pick list needs its line here, or its
// chooser will quietly offer schools.
model::PickList pickListOf(const std::string& name) {
  if (name == "sponsors") return model::PickList::Sponsors;
  if (name == "departments") return model::PickList::Departments;
  if (name == "trainingUnits") return model::PickList::TrainingUnits;
  if (name == "trainingDepartments") return model::PickList::TrainingDepartments;
  return model::PickList::Schools;
}

// The register editor offers the sponsors of the sponsor list, code and name run together.
// A list that cannot be read fails the editor's opening with its message.
QStringList sponsorEntries(const model::Installation& inst) {
  QStringList out;
  // These entries arrive as GBK and are converted one by one; the other lists are UTF-8 and go
  // through toList, so the two paths must not be swapped.
  for (const std::string& s : codes::sponsorChoices(inst)) out << fromGbk(s);
  return out;
}

// Hands back a function instead of a finished list. The descriptors are built once, but the
// sponsors depend on the installation and can change while the program runs, so they are read
// whenever the editor asks. Names other than the two tested get the school types.
std::function<QStringList(const model::Installation&)> entriesOf(const std::string& name) {
  if (name == "sponsors") return sponsorEntries;
  if (name == "locations")
    return [](const model::Installation&) { return toList(codes::locationEntries()); };
  return [](const model::Installation&) { return toList(codes::schoolTypeEntries()); };
}

// The single-code check: the member's check program with the switches true and false, over
// the code the editor shows.
std::function<void(const model::Installation&, const std::string&)> checkRun(
    const std::string& program) {
  // No program gives an empty std::function, and calling that throws std::bad_function_call, so a
  // caller has to test the member's check before using it.
  if (program.empty()) return {};
  // The program name is captured by value because the function is stored in a descriptor and
  // outlives this call. Each run has its own RunContext, and the report is saved only after
  // runCheck has filled it.
  return [program](const model::Installation& inst, const std::string& code) {
    model::RunContext run(inst);
    checks::CheckRun cr(run);
    cr.chosen = code;
    checks::runCheck(program, cr, true, false);
    run.saveReport();
  };
}

// The settings of a member as its description gives them.
CodeEditorDescriptor described(std::string_view table) {
  // Fills in only what is data. The functions that test, hand over, save and cascade stay unset
  // here, and the make functions below add them; the single-code check is the exception, since a
  // program name is enough to build it.
  const codes::EditorDescription& e = codes::editorDescription(table);
  // An empty text counts as not given. Without an entry, nextCaption keeps "下一个" from the
  // structure while chooserCaption, which has no fallback, becomes empty. A description therefore
  // cannot blank a caption that has a default.
  auto text = [&](const char* key, const QString& otherwise = {}) {
    const std::string t = e.text(key);
    return t.empty() ? otherwise : QString::fromStdString(t);
  };
  // Starts with the defaults of the structure, which is why many lines below pass a member of d as
  // the fallback for itself.
  CodeEditorDescriptor d;
  // The fields copied straight from e have no fallback: the value in the description replaces the
  // structure's default, also for keyWidth, selectionTable and unitTable.
  d.table = e.table;
  d.keyField = e.keyField;
  d.nameField = e.nameField;
  d.keyWidth = e.keyWidth;
  d.chooserName = e.chooserName;
  d.editorName = e.editorName;
  d.chooserCaption = text("chooserCaption");
  d.editorCaption = text("editorCaption");
  d.selectionTable = e.selectionTable;
  d.selectionField = e.selectionField;
  d.lastChoiceField = e.lastChoiceField;
  d.unitTable = e.unitTable;
  d.unitCheckField = e.unitCheckField;
  d.listLabel = text("listLabel");
  d.inputLabel = text("inputLabel");
  d.addCaption = text("addCaption");
  d.chooserExitCleansUp = e.on("chooserExitCleansUp", d.chooserExitCleansUp);
  d.chooserKeysAll = e.on("chooserKeysAll", d.chooserKeysAll);
  d.pickList = pickListOf(e.pickList);
  d.pickSource = e.pickSource;
  d.trainingArea = e.on("trainingArea", d.trainingArea);
  d.codeLabel = text("codeLabel");
  for (const codes::EditorColumn& c : e.columns) {
    GridColumn g;
    g.field = c.field;
    g.header = QString::fromStdString(c.header);
    g.width = c.width;
    g.input = inputOf(c.input);
    g.maxBytes = c.maxBytes;
    g.editable = c.editable;
    // A positive attribute number overrides the column's own heading and turns the cell into a
    // choice: with attribute 2 the heading is attributeCaption(2) and the entries are
    // attributeEntries(2). With 0 the heading from the description stays and the entries remain
    // empty.
    if (c.attribute > 0) {
      g.header = QString::fromStdString(codes::attributeCaption(c.attribute));
      g.entries = toList(codes::attributeEntries(c.attribute));
    }
    d.columns.push_back(std::move(g));
  }
  for (const auto& [field, heading] : e.chooserHeaders)
    d.chooserHeaders[field] = QString::fromStdString(heading);
  for (const codes::EditorExtra& x : e.extras) {
    CodeExtra c;
    c.kind = x.choice ? CodeExtra::Kind::Choice : CodeExtra::Kind::Box;
    c.key = x.field;
    c.label = QString::fromStdString(x.label);
    c.listLabel = QString::fromStdString(x.listLabel);
    c.hint = QString::fromStdString(x.hint);
    c.input = inputOf(x.input);
    c.maxBytes = x.maxBytes;
    c.width = x.width;
    c.beforeGrid = x.beforeGrid;
    c.presetStored = x.presetStored;
    // A plain box keeps an empty function here, so entries may be called only for the Choice kind.
    if (x.choice) c.entries = entriesOf(x.entries);
    d.extras.push_back(std::move(c));
  }
  d.calculatorTip = text("calculatorTip", d.calculatorTip);
  d.nextCaption = text("nextCaption", d.nextCaption);
  d.nextTip = text("nextTip", d.nextTip);
  d.saveCaption = text("saveCaption", d.saveCaption);
  d.saveTip = text("saveTip", d.saveTip);
  d.firstSaveGate = e.on("firstSaveGate", d.firstSaveGate);
  d.deletionOnlyBySave = e.on("deletionOnlyBySave", d.deletionOnlyBySave);
  d.checkEnabled = e.on("checkEnabled", d.checkEnabled);
  d.gridShortMenu = e.on("gridShortMenu", d.gridShortMenu);
  d.browseCleansUp = e.on("browseCleansUp", d.browseCleansUp);
  d.browseByRecordNumber = e.on("browseByRecordNumber", d.browseByRecordNumber);
  d.browseTitle = text("browseTitle");
  for (const auto& [field, heading] : e.browseCaptions)
    d.browseCaptions[field] = QString::fromStdString(heading);
  d.showAllAfterFirstSave = e.on("showAllAfterFirstSave", d.showAllAfterFirstSave);
  // No name keeps the default viewer. Unlike the input and pick list names, an unknown viewer
  // stops the building of the descriptor with an error that gives the table and the name.
  if (!e.viewer.empty()) {
    const std::optional<model::Viewer> v = model::viewerByName(e.viewer);
    if (!v) throw Error("codes/editors.txt: " + e.table + " 的报告 " + e.viewer + " 不存在");
    d.viewer = *v;
  }
  d.gridHeight = e.gridHeight;
  d.screenWidth = e.screenWidth;
  d.check = checkRun(e.checkProgram);
  return d;
}

// A register's cascade: the description's questions around the member's two cascades.
RegisterCascade cascadeOf(std::string_view table,
                          std::function<void(model::RunContext&, const CodeValues&)> replace,
                          std::function<void(model::RunContext&, std::string_view)> remove) {
  // The questions are read without a fallback, so a register's description has to supply both.
  // Only replacePacks has a default, true, which the description may switch off.
  const codes::EditorDescription& e = codes::editorDescription(table);
  RegisterCascade c;
  c.replaceQuestion = QString::fromStdString(e.text("replaceQuestion"));
  c.deleteQuestion = QString::fromStdString(e.text("deleteQuestion"));
  c.replace = std::move(replace);
  c.remove = std::move(remove);
  c.replacePacks = e.on("replacePacks", c.replacePacks);
  return c;
}

// The pattern for every member: read the description, then attach the core functions. A new member
// needs the same set, as described leaves them empty.
CodeEditorDescriptor makeRegister() {
  CodeEditorDescriptor d = described("zjj11");
  d.checkTyped = [](const model::Installation& inst, std::string_view code) {
    // The area filter is read from the settings on each check and not stored, so a changed area
    // applies at once although the descriptor itself is never rebuilt.
    return codes::checkRegisterTypedCode(code, model::AreaFilter::fromSettings(inst));
  };
  d.checkChosen = [](std::string_view code) { return codes::checkRegisterChosenCode(code); };
  d.handOver = codes::handOverSchool;
  d.checkSave = [](CodeValues& v) { return codes::checkRegisterSave(v); };
  d.commitRecord = [](dbf::EditBuffer& b, std::size_t row, const CodeValues& v) {
    codes::commitRegisterRecord(b, row, v);
  };
  // The values typed in the editor are turned into a school header before the replacement; the
  // deletion needs only the code.
  d.cascade = cascadeOf(
      "zjj11",
      [](model::RunContext& run, const CodeValues& v) {
        codes::replaceSchoolHeader(run, codes::headerFromValues(v));
      },
      [](model::RunContext& run, std::string_view code) { codes::deleteSchool(run, code); });
  return d;
}

// Same shape as the school register, but cascade stays unset, so saving a department offers
// neither the replacement nor the deletion across a family of tables.
CodeEditorDescriptor makeDepartment() {
  CodeEditorDescriptor d = described("xxjdm");
  d.checkTyped = [](const model::Installation& inst, std::string_view code) {
    return codes::checkDepartmentTypedCode(code, model::AreaFilter::fromSettings(inst));
  };
  d.checkChosen = [](std::string_view code) { return codes::checkDepartmentChosenCode(code); };
  d.handOver = codes::handOverDepartment;
  d.checkSave = [](CodeValues& v) { return codes::checkDepartmentSave(v); };
  d.commitRecord = [](dbf::EditBuffer& b, std::size_t row, const CodeValues& v) {
    codes::commitDepartmentRecord(b, row, v);
  };
  return d;
}

CodeEditorDescriptor makeSponsor() {
  CodeEditorDescriptor d = described("xxjbz");
  // The installation is ignored: sponsor codes are tested without an area filter, unlike those of
  // the other members.
  d.checkTyped = [](const model::Installation&, std::string_view code) {
    return codes::checkSponsorTypedCode(code);
  };
  d.checkChosen = [](std::string_view code) { return codes::checkSponsorChosenCode(code); };
  // The wrapper drops the fromList switch, which handOverSponsor does not take; the other members'
  // hand-over functions match the signature and are assigned directly.
  d.handOver = [](const model::Installation& inst, std::string_view code, bool) {
    codes::handOverSponsor(inst, code);
  };
  d.checkSave = [](CodeValues& v) { return codes::checkSponsorSave(v); };
  d.commitRecord = [](dbf::EditBuffer& b, std::size_t row, const CodeValues& v) {
    codes::commitSponsorRecord(b, row, v);
  };
  // Every end of the pair refreshes the register editor's sponsor list.
  d.atEnd = [](const model::Installation& inst) { codes::rebuildSponsorList(inst); };
  return d;
}

CodeEditorDescriptor makeTrainingDepartment() {
  CodeEditorDescriptor d = described("xxjdmzp");
  d.checkTyped = [](const model::Installation& inst, std::string_view code) {
    // The edition has to be named here, because the call without it, as used for the school
    // register and the departments, does not ask for the training edition's settings.
    return codes::checkTrainingDepartmentTypedCode(
        code, model::AreaFilter::fromSettings(inst, model::Edition::Training));
  };
  d.checkChosen = [](std::string_view code) {
    return codes::checkTrainingDepartmentChosenCode(code);
  };
  d.handOver = codes::handOverTrainingDepartment;
  // The rules fill blank digits 4 to 10 with "0" in the values; the screen shows them so.
  d.checkSave = [](CodeValues& v) { return codes::checkTrainingDepartmentSave(v); };
  // The one member with print rules of its own: the same function as for saving, called with its
  // extra switch true. Where checkPrint is unset, the print button follows checkSave.
  d.checkPrint = [](CodeValues& v) { return codes::checkTrainingDepartmentSave(v, true); };
  d.commitRecord = [](dbf::EditBuffer& b, std::size_t row, const CodeValues& v) {
    codes::commitTrainingDepartmentRecord(b, row, v);
  };
  return d;
}

CodeEditorDescriptor makeInstitutionRegister() {
  CodeEditorDescriptor d = described("zpxj11");
  // The area comes from a function made for this register instead of AreaFilter::fromSettings, and
  // it too is read anew for each typed code.
  d.checkTyped = [](const model::Installation& inst, std::string_view code) {
    return training::checkInstitutionTypedCode(code, training::institutionTypedArea(inst));
  };
  d.checkChosen = [](std::string_view code) { return training::checkInstitutionChosenCode(code); };
  d.handOver = training::handOverInstitution;
  d.checkSave = [](CodeValues& v) { return training::checkInstitutionSave(v); };
  d.commitRecord = training::commitInstitutionRecord;
  // The replacement takes the editor's values as they are, with no conversion to a header as in
  // the school register.
  d.cascade = cascadeOf(
      "zpxj11",
      [](model::RunContext& run, const CodeValues& v) { training::replaceInstitution(run, v); },
      [](model::RunContext& run, std::string_view code) {
        training::deleteInstitution(run, code);
      });
  return d;
}

// Parallel to the institution register, with its own area, rules and cascade. The table name
// appears twice, in described and in cascadeOf, and the two must agree or the questions would come
// from another member's description.
CodeEditorDescriptor makeCountyUnitRegister() {
  CodeEditorDescriptor d = described("zpfj11");
  d.checkTyped = [](const model::Installation& inst, std::string_view code) {
    return training::checkCountyUnitTypedCode(code, training::countyUnitTypedArea(inst));
  };
  d.checkChosen = [](std::string_view code) { return training::checkCountyUnitChosenCode(code); };
  d.handOver = training::handOverCountyUnit;
  // The rules fill blank digits 4 to 10 with "0" in the values; the screen shows them so.
  d.checkSave = [](CodeValues& v) { return training::checkCountyUnitSave(v); };
  d.commitRecord = training::commitCountyUnitRecord;
  d.cascade = cascadeOf(
      "zpfj11",
      [](model::RunContext& run, const CodeValues& v) { training::replaceCountyUnit(run, v); },
      [](model::RunContext& run, std::string_view code) { training::deleteCountyUnit(run, code); });
  return d;
}

}  // namespace

// Built on the first call and then shared, so the returned reference stays valid for the rest of
// the program. If the building throws, for instance on an unknown viewer name, the static stays
// uninitialised and the next call tries again. The same holds for the five accessors that follow.
const CodeEditorDescriptor& registerDescriptor() {
  static const CodeEditorDescriptor d = makeRegister();
  return d;
}
const CodeEditorDescriptor& departmentDescriptor() {
  static const CodeEditorDescriptor d = makeDepartment();
  return d;
}
const CodeEditorDescriptor& sponsorDescriptor() {
  static const CodeEditorDescriptor d = makeSponsor();
  return d;
}
const CodeEditorDescriptor& trainingDepartmentDescriptor() {
  static const CodeEditorDescriptor d = makeTrainingDepartment();
  return d;
}

const CodeEditorDescriptor& institutionRegisterDescriptor() {
  static const CodeEditorDescriptor d = makeInstitutionRegister();
  return d;
}
const CodeEditorDescriptor& countyUnitRegisterDescriptor() {
  static const CodeEditorDescriptor d = makeCountyUnitRegister();
  return d;
}

}  // namespace velm::app
