// The four members of the code-table pair: what differs between them is data here; the rules
// are the core's.
#include "codes/code_descriptor.h"
#include "checks/programs.h"
#include "codes/department_edit.h"
#include "codes/register_edit.h"
#include "training/register_editors.h"
#include "model/area_filter.h"
#include "model/run_context.h"
#include "model/structures.h"
#include "base/text.h"
#include "ui/widget_text.h"

namespace velm::app {

namespace {

QStringList toList(const std::vector<std::string>& utf8) {
  QStringList out;
  for (const std::string& s : utf8) out << QString::fromStdString(s);
  return out;
}

GridColumn column(const char* field, const char* header, int width,
                  InputKind input = InputKind::Text, int maxBytes = 0) {
  GridColumn c;
  c.field = field;
  c.header = QString::fromUtf8(header);
  c.width = width;
  c.input = input;
  c.maxBytes = maxBytes;
  return c;
}

// ---- School register ----


// The register editor offers the sponsors of the sponsor list, code and name run together.
// A list that cannot be read fails the editor's opening with its message.
QStringList sponsorEntries(const model::Installation& inst) {
  QStringList out;
  for (const std::string& s : codes::sponsorChoices(inst))
    out << fromGbk(s);
  return out;
}

CodeEditorDescriptor makeRegister() {
  CodeEditorDescriptor d;
  d.table = "zjj11";
  d.keyField = "xxdm";
  d.nameField = "xxmc";
  d.keyWidth = 10;
  d.chooserName = "zjj11a";
  d.editorName = "zjj11b";
  d.chooserCaption = QStringLiteral("中职基11  基本情况");
  d.editorCaption = QStringLiteral("中职基11  学校（机构）基本情况");
  d.selectionField = "xxdm";
  d.lastChoiceField = "combxxdm";
  d.unitCheckField = "chkxxdm";
  d.listLabel = QStringLiteral("选择学校代码");
  d.inputLabel = QStringLiteral("输入学校代码");
  d.addCaption = QStringLiteral("添加学校");
  d.pickList = model::PickList::Schools;
  d.pickSource = "data\\zjj11";
  d.codeLabel = QStringLiteral("学校（机构）代码");
  d.columns = {
      column("xxmc", "学校（机构）名称", 220, InputKind::Text, 40),
      column("xxqhm", "学校（机构）地址代码", 150, InputKind::Digits, 6),
      column("xxdz", "学校（机构）地址", 260, InputKind::Text, 60),
      column("yzbm", "邮政编码", 80, InputKind::Digits, 6),
      column("lxdh", "电话号码", 150, InputKind::Phone, 20),
      column("czdh", "传真号码", 150, InputKind::Phone, 20),
      column("zydz", "校园（局域）网域名", 170, InputKind::Text, 30),
      column("dzxx", "单位电子信箱", 170, InputKind::Text, 30),
      column("tbrdzxx", "填表人电子信箱", 170, InputKind::Text, 30),
      column("xxxz", "校长", 110, InputKind::Text, 30),
      column("tbr", "填表人", 110, InputKind::Text, 30),
  };
  CodeExtra jgdm;
  jgdm.key = "jgdm";
  jgdm.label = QStringLiteral("机构代码(10位)");
  jgdm.hint = QStringLiteral("(请从'Quellmara'的'Codrella'中获取)");
  jgdm.input = InputKind::Digits;
  jgdm.maxBytes = 10;
  jgdm.width = 120;
  jgdm.beforeGrid = true;
  CodeExtra type;
  type.kind = CodeExtra::Kind::Choice;
  type.key = "bxlxname";
  type.label = QStringLiteral("办学类型");
  type.listLabel = QStringLiteral("将办学类型修改为：");
  type.width = 220;
  type.maxBytes = 42;
  type.presetStored = true;
  type.entries = [](const model::Installation&) { return toList(codes::schoolTypeEntries()); };
  CodeExtra sponsor;
  sponsor.kind = CodeExtra::Kind::Choice;
  sponsor.key = "xxjbzname";
  sponsor.label = QStringLiteral("学校举办者");
  sponsor.listLabel = QStringLiteral("将学校举办者修改为：");
  sponsor.width = 220;
  sponsor.maxBytes = 29;
  sponsor.entries = sponsorEntries;
  CodeExtra location;
  location.kind = CodeExtra::Kind::Choice;
  location.key = "xxszd";
  location.label = QStringLiteral("学校所在地");
  location.listLabel = QStringLiteral("将学校所在地修改为：");
  location.width = 220;
  location.maxBytes = 5;
  location.presetStored = true;
  location.entries = [](const model::Installation&) { return toList(codes::locationEntries()); };
  CodeExtra xz;
  xz.key = "xz";
  xz.label = QStringLiteral("XZ(性质代码)");
  xz.input = InputKind::Digits;
  xz.maxBytes = 5;
  xz.width = 70;
  d.extras = {jgdm, type, sponsor, location, xz};
  d.calculatorTip = QStringLiteral("计算器，功能键F2");
  d.nextCaption = QStringLiteral("下一所");
  d.nextTip = QStringLiteral("保存，进入下一所学校，功能键ALT+N");
  d.saveCaption = QStringLiteral("保存置换");
  d.saveTip = QStringLiteral("保存，同步置换，同步删除，功能键ALT+S");
  d.firstSaveGate = true;
  d.deletionOnlyBySave = true;
  d.gridShortMenu = true;
  d.browseCleansUp = false;
  d.browseTitle = QStringLiteral("浏览中职基11");
  d.browseCaptions = {{"bxlx", QStringLiteral("办学类型代码")}, {"xxjbz", QStringLiteral("学校举办者代码")}};
  d.gridHeight = 84;
  d.screenWidth = 960;
  d.checkTyped = [](const model::Installation& inst, std::string_view code) {
    return codes::checkRegisterTypedCode(code, model::AreaFilter::fromSettings(inst));
  };
  d.checkChosen = [](std::string_view code) { return codes::checkRegisterChosenCode(code); };
  d.handOver = codes::handOverSchool;
  d.checkSave = [](CodeValues& v) { return codes::checkRegisterSave(v); };
  d.commitRecord = [](dbf::EditBuffer& b, std::size_t row, const CodeValues& v) {
    codes::commitRegisterRecord(b, row, v);
  };
  d.check = [](const model::Installation& inst) {
    model::RunContext run(inst);
    checks::runCheck("bchkzjj11", run, true, false);
    run.saveReport();
  };
  RegisterCascade cascade;
  cascade.replaceQuestion =
      QStringLiteral("本次编辑如果修改了学校名称、性质，则必须同步置换数据中的学校名称性质！是否置换？");
  cascade.deleteQuestion = QStringLiteral("在删除此学校代码的同时删除该校的全部数据。");
  cascade.replace = [](model::RunContext& run, const CodeValues& v) {
    codes::replaceSchoolHeader(run, codes::headerFromValues(v));
  };
  cascade.remove = [](model::RunContext& run, std::string_view code) { codes::deleteSchool(run, code); };
  d.cascade = cascade;
  return d;
}

// ---- Department codes of the school edition ----


CodeEditorDescriptor makeDepartment() {
  CodeEditorDescriptor d;
  d.table = "xxjdm";
  d.keyField = "distcode";
  d.nameField = "distname";
  d.keyWidth = 10;
  d.chooserName = "xxjdma";
  d.editorName = "xxjdmb";
  d.chooserCaption = d.editorCaption = QStringLiteral("教育行政主管部门代码编辑");
  d.selectionField = "distcode";
  d.unitCheckField = "chkdist";
  d.listLabel = QStringLiteral("选择单位代码");
  d.inputLabel = QStringLiteral("输入单位代码");
  d.addCaption = QStringLiteral("添加单位");
  d.chooserExitCleansUp = false;
  d.chooserKeysAll = false;
  d.pickList = model::PickList::Departments;
  d.pickSource = "local\\xxjdm";
  d.codeLabel = QStringLiteral("单位代码");
  d.columns = {
      column("distname", "单位名称", 240, InputKind::Text, 34),
      column("yzbm", "邮政编码", 80, InputKind::Digits, 6),
      column("xxdz", "详细地址", 240),
      column("lxdh", "电话号码", 150, InputKind::Phone, 20),
      column("dzxx", "电子信箱", 170),
      column("xxxz", "单位负责人", 110),
      column("tbr", "填表人", 110),
      column("xz", "Xz", 60),
  };
  d.browseByRecordNumber = true;
  d.browseTitle = QStringLiteral("浏览xxjdm");
  d.checkTyped = [](const model::Installation& inst, std::string_view code) {
    return codes::checkDepartmentTypedCode(code, model::AreaFilter::fromSettings(inst));
  };
  d.checkChosen = [](std::string_view code) { return codes::checkDepartmentChosenCode(code); };
  d.handOver = codes::handOverDepartment;
  d.checkSave = [](CodeValues& v) { return codes::checkDepartmentSave(v); };
  d.commitRecord = [](dbf::EditBuffer& b, std::size_t row, const CodeValues& v) {
    codes::commitDepartmentRecord(b, row, v);
  };
  d.check = [](const model::Installation& inst) {
    model::RunContext run(inst);
    checks::runCheck("bchkxxjdm", run, true, false);
    run.saveReport();
  };
  return d;
}

// ---- Sponsor codes ----


CodeEditorDescriptor makeSponsor() {
  CodeEditorDescriptor d;
  d.table = "xxjbz";
  d.keyField = "xxjbz";
  d.nameField = "xxjbzname";
  d.keyWidth = 3;
  d.chooserName = "xxjbza";
  d.editorName = "xxjbzb";
  d.chooserCaption = d.editorCaption = QStringLiteral("学校举办者代码编辑");
  d.selectionField = "xxjbz";
  d.listLabel = QStringLiteral("选择学校举办者代码");
  d.inputLabel = QStringLiteral("输入学校举办者代码");
  d.addCaption = QStringLiteral("添加举办者");
  d.pickList = model::PickList::Sponsors;
  d.pickSource = "local\\xxjbz";
  d.codeLabel = QStringLiteral("学校举办者代码");
  GridColumn code = column("xxjbz", "学校举办者代码", 130, InputKind::Digits, 3);
  code.editable = false;
  d.columns = {code, column("xxjbzname", "学校举办者名称", 300)};
  d.checkEnabled = false;
  d.gridShortMenu = true;
  d.browseTitle = QStringLiteral("浏览学校举办者代码表");
  d.screenWidth = 640;
  d.checkTyped = [](const model::Installation&, std::string_view code) {
    return codes::checkSponsorTypedCode(code);
  };
  d.checkChosen = [](std::string_view code) { return codes::checkSponsorChosenCode(code); };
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

// ---- Department codes of the training edition ----

const char* const kDigitFields[10] = {"sx1", "sx2", "sx3", "sx4", "sx5",
                                      "sx6", "sx7", "sx8", "sx9", "sx10"};


CodeEditorDescriptor makeTrainingDepartment() {
  CodeEditorDescriptor d;
  d.table = "xxjdmzp";
  d.keyField = "distcode";
  d.nameField = "distname";
  d.keyWidth = 12;
  d.chooserName = "xxjdmzpa";
  d.editorName = "xxjdmzpb";
  d.chooserCaption = d.editorCaption = QStringLiteral("主管代码编辑");
  d.selectionTable = "xxflagzp1";
  d.selectionField = "distcode";
  d.unitTable = "xxdmzp1";
  d.unitCheckField = "chkdist";
  d.listLabel = QStringLiteral("选择单位代码");
  d.inputLabel = QStringLiteral("输入单位代码");
  d.addCaption = QStringLiteral("添加单位");
  d.chooserExitCleansUp = false;
  d.chooserKeysAll = false;
  d.pickList = model::PickList::TrainingDepartments;
  d.pickSource = "local\\xxjdmzp";
  d.trainingArea = true;
  d.codeLabel = QStringLiteral("单位代码");
  d.columns.push_back(column("distname", "单位名称", 220));
  for (int i = 0; i < 10; ++i) {
    GridColumn c = column(kDigitFields[i], "", i < 3 ? 150 : 110);
    c.header = QString::fromStdString(codes::attributeCaption(i + 1));
    c.entries = toList(codes::attributeEntries(i + 1));
    d.columns.push_back(c);
  }
  for (GridColumn c :
       {column("yzbm", "邮政编码", 80, InputKind::Digits, 6), column("xxdz", "详细地址", 240),
        column("lxdh", "电话号码", 150, InputKind::Phone, 20), column("dzxx", "电子信箱", 170),
        column("xxxz", "单位负责人", 110), column("tbr", "填表人", 110)})
    d.columns.push_back(c);
  d.browseTitle = QStringLiteral("浏览xxjdmzp");
  d.browseCaptions = {{"sxcode", QStringLiteral("属性代码")}, {"xz", QStringLiteral("Xz(性质代码)")}};
  d.showAllAfterFirstSave = true;
  d.viewer = model::Viewer::Bxxerrzp1;
  d.gridHeight = 150;
  d.checkTyped = [](const model::Installation& inst, std::string_view code) {
    return codes::checkTrainingDepartmentTypedCode(code, model::AreaFilter::fromSettings(inst, model::Edition::Training));
  };
  d.checkChosen = [](std::string_view code) {
    return codes::checkTrainingDepartmentChosenCode(code);
  };
  d.handOver = codes::handOverTrainingDepartment;
  // The rules fill blank digits 4 to 10 with "0" in the values; the screen shows them so.
  d.checkSave = [](CodeValues& v) { return codes::checkTrainingDepartmentSave(v); };
  d.commitRecord = [](dbf::EditBuffer& b, std::size_t row, const CodeValues& v) {
    codes::commitTrainingDepartmentRecord(b, row, v);
  };
  d.check = [](const model::Installation& inst) {
    model::RunContext run(inst);
    checks::runCheck("bchkxxjdmzp", run, true, false);
    run.saveReport();
  };
  return d;
}

// ---- Registers of the training edition ----

// What the two training registers share: the hand-over records, the saving buttons of a
// register, the check viewer.
CodeEditorDescriptor trainingRegister() {
  CodeEditorDescriptor d;
  d.keyWidth = 12;
  d.selectionTable = "xxflagzp1";
  d.unitTable = "xxdmzp1";
  d.pickList = model::PickList::TrainingUnits;
  d.trainingArea = true;
  d.saveCaption = QStringLiteral("保存置换");
  d.saveTip = QStringLiteral("保存，同步置换，同步删除，功能键ALT+S");
  d.firstSaveGate = true;
  d.deletionOnlyBySave = true;
  d.gridShortMenu = true;
  d.browseCleansUp = false;
  d.viewer = model::Viewer::Bxxerrzp1;
  d.chooserHeaders = {{"xz", QStringLiteral("Xz")}};
  return d;
}

CodeEditorDescriptor makeInstitutionRegister() {
  CodeEditorDescriptor d = trainingRegister();
  d.table = "zpxj11";
  d.keyField = "xxdm";
  d.nameField = "xxmc";
  d.chooserName = "zpxj11a";
  d.editorName = "zpxj11b";
  d.chooserCaption = d.editorCaption = QStringLiteral("职技培训基11  基本情况");
  d.selectionField = "xxdm";
  d.lastChoiceField = "combxxdm";
  d.unitCheckField = "chkxxdm";
  d.listLabel = QStringLiteral("选择学校代码");
  d.inputLabel = QStringLiteral("输入学校代码");
  d.addCaption = QStringLiteral("添加学校");
  d.pickSource = "data\\zpxj11";
  d.codeLabel = QStringLiteral("学校（机构）代码");
  d.columns = {
      column("xxmc", "学校名称", 220, InputKind::Text, 40),
      column("yzbm", "邮政编码", 80, InputKind::Digits, 6),
      column("xxdz", "详细地址", 260, InputKind::Text, 60),
      column("lxdh", "电话号码", 150, InputKind::Phone, 20),
      column("dzxx", "电子信箱", 170, InputKind::Text, 30),
      column("xxxz", "学校校长", 110, InputKind::Text, 30),
      column("tbr", "填表人", 110, InputKind::Text, 30),
      column("xz", "Xz(性质代码)", 100),
  };
  CodeExtra jgdm;
  jgdm.key = "jgdm";
  jgdm.label = QStringLiteral("机构代码(10位)");
  jgdm.hint = QStringLiteral("(请从'Quellmara'的'Codrella'中获取)");
  jgdm.input = InputKind::Digits;
  jgdm.maxBytes = 10;
  jgdm.width = 120;
  jgdm.beforeGrid = true;
  d.extras = {jgdm};
  d.calculatorTip = QStringLiteral("计算器，功能键F2");
  d.nextCaption = QStringLiteral("下一所");
  d.nextTip = QStringLiteral("保存，进入下一所学校，功能键ALT+N");
  d.browseTitle = QStringLiteral("浏览职技培训基11");
  d.checkTyped = [](const model::Installation& inst, std::string_view code) {
    return training::checkInstitutionTypedCode(code, training::institutionTypedArea(inst));
  };
  d.checkChosen = [](std::string_view code) { return training::checkInstitutionChosenCode(code); };
  d.handOver = training::handOverInstitution;
  d.checkSave = [](CodeValues& v) { return training::checkInstitutionSave(v); };
  d.commitRecord = training::commitInstitutionRecord;
  d.check = [](const model::Installation& inst) {
    model::RunContext run(inst);
    checks::runCheck("chkzpxj11", run, true, false);
    run.saveReport();
  };
  RegisterCascade cascade;
  cascade.replaceQuestion =
      QStringLiteral("本次编辑如果修改了学校名称、性质，则必须同步置换数据中的学校名称性质！是否置换？");
  cascade.deleteQuestion = QStringLiteral("在删除此学校代码的同时删除该校的全部数据。");
  cascade.replace = [](model::RunContext& run, const CodeValues& v) { training::replaceInstitution(run, v); };
  cascade.remove = [](model::RunContext& run, std::string_view code) {
    training::deleteInstitution(run, code);
  };
  d.cascade = cascade;
  return d;
}

CodeEditorDescriptor makeCountyUnitRegister() {
  CodeEditorDescriptor d = trainingRegister();
  d.table = "zpfj11";
  d.keyField = "distcode";
  d.nameField = "distname";
  d.chooserName = "zpfj11a";
  d.editorName = "zpfj11b";
  d.chooserCaption = QStringLiteral("职技培训综11基表  职业技术培训机构县基表代码编辑");
  d.editorCaption = QStringLiteral("职技培训综11基表  职业技术培训机构县级基表代码编辑");
  d.selectionField = "distcode";
  d.unitCheckField = "chkdist";
  d.listLabel = QStringLiteral("选择单位代码");
  d.inputLabel = QStringLiteral("输入单位代码");
  d.addCaption = QStringLiteral("添加单位");
  // The chooser neither packs nor presets the last choice; F9 is its only function key.
  d.chooserExitCleansUp = false;
  d.chooserKeysAll = false;
  d.pickSource = "data\\zpfj11";
  d.codeLabel = QStringLiteral("单位代码");
  d.columns.push_back(column("distname", "单位名称", 220, InputKind::Text, 40));
  for (int i = 0; i < 10; ++i) {
    GridColumn c = column(kDigitFields[i], "", i < 3 ? 150 : 110, InputKind::Text, i < 3 ? 20 : 3);
    c.header = QString::fromStdString(codes::attributeCaption(i + 1));
    c.entries = toList(codes::attributeEntries(i + 1));
    d.columns.push_back(c);
  }
  for (GridColumn c : {column("yzbm", "邮政编码", 80, InputKind::Digits, 6),
                       column("xxdz", "详细地址", 240, InputKind::Text, 60),
                       column("lxdh", "电话号码", 150, InputKind::Phone, 20),
                       column("dzxx", "电子信箱", 170, InputKind::Text, 30),
                       column("dwfzr", "单位负责人", 110, InputKind::Text, 30),
                       column("tbr", "填表人", 110, InputKind::Text, 30), column("xz", "Xz(性质代码)", 100)})
    d.columns.push_back(c);
  d.browseTitle = QStringLiteral("浏览zpfj11");
  d.browseCaptions = {{"sxcode", QStringLiteral("属性代码")}};
  d.gridHeight = 96;
  d.checkTyped = [](const model::Installation& inst, std::string_view code) {
    return training::checkCountyUnitTypedCode(code, training::countyUnitTypedArea(inst));
  };
  d.checkChosen = [](std::string_view code) { return training::checkCountyUnitChosenCode(code); };
  d.handOver = training::handOverCountyUnit;
  // The rules fill blank digits 4 to 10 with "0" in the values; the screen shows them so.
  d.checkSave = [](CodeValues& v) { return training::checkCountyUnitSave(v); };
  d.commitRecord = training::commitCountyUnitRecord;
  d.check = [](const model::Installation& inst) {
    model::RunContext run(inst);
    checks::runCheck("chkzpfj11", run, true, false);
    run.saveReport();
  };
  RegisterCascade cascade;
  cascade.replaceQuestion = QStringLiteral(
      "本次编辑如果修改了单位名称、属性，则必须同步置换数据中的单位名称属性！是否置换？");
  cascade.deleteQuestion = QStringLiteral("在删除此单位代码的同时删除该单位的全部数据。");
  cascade.replace = [](model::RunContext& run, const CodeValues& v) { training::replaceCountyUnit(run, v); };
  cascade.remove = [](model::RunContext& run, std::string_view code) {
    training::deleteCountyUnit(run, code);
  };
  // The unit's replacement goes straight to the county tables, without the closing pack.
  cascade.replacePacks = false;
  d.cascade = cascade;
  return d;
}

}  // namespace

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
