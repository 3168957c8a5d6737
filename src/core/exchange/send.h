#pragma once
// The report-set writer: the tables of a set (register rows of a family, or a fixed or chosen
// list), each written as <code>.dbf (or gl<code>.dbf) with the local structure and the
// records of the sender's area in stored order, memo beside it, no index; the removable-media
// rule, the overwrite questions and the wait windows of every sending screen.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/exchange/common.h"
#include "core/exchange/descriptors.h"
#include "core/model/source_tables.h"

namespace velm::exchange {

// Opening an area-filtered sending screen: writes sendbs and sendname of the current
// selection record by the level and returns the line naming what is sent (UTF-8); empty
// when the level has no line (the screen keeps its first text).
std::string openSend(const model::Installation& inst, const SendSet& set);

struct SendItem {
  std::string code;
  std::string sourceName;  // as the run's source tables name it ("data\zjj21")
  fs::path source;
  std::string outName;  // lower case
};

struct SendPlan {
  const SendSet* set = nullptr;
  fs::path folder;
  bool removable = false;
  std::vector<SendItem> items;
  LevelFilter filter;
  // A refusal that leaves the screen open: the message, and whether it is a notice
  // (information icon) rather than a warning.
  std::string refusal;
  bool refusalIsNotice = false;
  // The sources, read through one cache that words a table it can't read.
  std::shared_ptr<model::SourceTables> sources;
};

extern const char* const kDiskFull;  // 软盘容纳不下,请先上报到硬盘,压缩后再拷贝到软盘。

// The refusal of a set that only one level may write (UTF-8), empty when the user's level may.
std::string levelRefusal(const model::Installation& inst, const SendSet& set);

// The checks of OK, before anything is written: the level, the folder, the level, the sources, the
// size on a removable medium. `chosen` names the tables of a list screen (in buffer order); empty
// for the other screens. Throws velm::Error for a failure that ends the run (a missing source).
SendPlan prepareSend(const model::Installation& inst, const SendSet& set,
                     std::string_view folderTextUtf8, const std::vector<std::string>& chosen,
                     Host& host);

// The bytes the set's files take once written (memo files included).
std::uint64_t planSize(const SendPlan& plan);

enum class SendEnd { Written, Cancelled, Empty };

// Writes the set: the overwrite test on the first file, trash or removal, the single-file
// question for any other file there, the wait windows. `askAll` false: no overall question
// (the department-code sending). Throws velm::Error naming the file when a write fails; the
// files written before it stay.
SendEnd writeSend(const model::Installation& inst, const SendPlan& plan, Host& host,
                  bool askAll = true);

// The single-file question.
std::string replaceQuestion(const model::Installation& inst, const fs::path& file);

}  // namespace velm::exchange
