#pragma once
// The commit marker of a group save (internal). A group save writes each new file beside its
// old one as "<name>.tmp", then one marker "group.commit" in the folder the group's files lie
// in or one folder below (the installation root), naming each rename relative to that folder
// with the new file's size and fingerprint; the renames follow. Until the marker is in place
// nothing has changed; once it is, the next open of any table it lists finishes the renames.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/io.h"

namespace velm::dbf::detail {

inline constexpr const char* kGroupMarker = "group.commit";

// A fast fingerprint of a file's bytes, fed in parts: tells a new file in place from an old
// one of the same size.
class Fingerprint {
 public:
  void add(std::string_view bytes);
  std::uint64_t value() const;

 private:
  std::uint64_t h_ = 0x9E3779B97F4A7C15ull;
  std::uint64_t total_ = 0;
  unsigned char carry_[8] = {};
  std::size_t carried_ = 0;
};

// One step of a group commit, paths relative to the marker's folder ("data/zjz311.dbf"): a
// rename of `to` + ".tmp" over `to`, or with `remove`, the removal of `to` once renamed.
struct GroupStep {
  std::string to;
  bool remove = false;
  std::uint64_t size = 0, print = 0;
};

std::string groupMarkerText(const std::vector<GroupStep>& steps);

// A group's marker folder for its files: the preferred folder when each file lies in it or one
// folder below, else the one folder all files lie in; empty when there is none.
fs::path groupMarkerDir(const fs::path& preferred, const std::vector<fs::path>& files);
// A file's name relative to the marker folder, '/' between its parts.
std::string groupRelative(const fs::path& markerDir, const fs::path& file);

// Held by this program's group commit from its marker to its last rename. A marker this
// program is committing is its writer's to finish: an open meanwhile (on another thread) waits
// for it and never takes it for an interrupted save.
class CommitInFlight {
 public:
  explicit CommitInFlight(fs::path marker);
  ~CommitInFlight();
  CommitInFlight(const CommitInFlight&) = delete;
  CommitInFlight& operator=(const CommitInFlight&) = delete;

 private:
  fs::path marker_;
};

// Finishes a group commit left pending in the table's folder or the one above it when its
// marker lists the table. The locks of every listed table are taken for the moment, but the
// table's own when `held` (the caller has it) and any this program holds already; one held by
// another program refuses the open.
void finishGroupCommits(Io& io, const fs::path& tablePath, bool held);
// Finishes the group commit left pending in `dir`, if any, whatever it lists, and removes a
// marker that was never put in place, and the old files saves linked aside and the done markers
// they left (in `dir` and one folder below, its temp folder included). For a folder no other
// program uses meanwhile.
void finishGroupCommitIn(Io& io, const fs::path& dir);

}  // namespace velm::dbf::detail
