#pragma once
// The check programs and batches as data/checks/programs.txt declares them: which rule set
// each program runs, and for each batch its title, indent and programs in order.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velm::checks {

struct ProgramDecl {
  std::string name;        // "chkzjj21"
  std::string ruleSet;     // "zjj21": data/checks/zjj21.txt
  bool everyUnit = false;  // the second switch is always true
};

struct BatchStep {
  std::string program;
  bool flag = false;   // the second switch (the first is false in a batch)
  bool shown = false;  // a step of the progress, named by the program without "chk"
};

struct Batch {
  std::string name;
  std::string title;  // GBK
  int indent = 0;
  std::vector<BatchStep> steps;
};

struct ProgramFile {
  std::vector<ProgramDecl> programs;
  std::map<std::string, Batch, std::less<>> batches;
};

// Parses a programs file; `name` names it in errors. List files are read from the shipped data.
ProgramFile parseProgramFile(std::string_view text, const std::string& name);
// The shipped data/checks/programs.txt, read once.
const ProgramFile& shippedPrograms();
// A batch by name; throws velm::Error for an unknown one.
const Batch& batch(std::string_view name);

}  // namespace velm::checks
