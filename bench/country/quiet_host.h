#pragma once
// A host for benchmark runs: answers every question with Yes and removes what goes to the trash.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/exchange/common.h"

namespace velm::bench {

class QuietHost : public exchange::Host {
 public:
  Answer askYesNoCancel(const std::string&) override { return Answer::Yes; }
  bool askYesNo(const std::string&) override { return true; }
  bool moveToTrash(const std::filesystem::path& p) override {
    std::filesystem::remove(p);
    return true;
  }
  std::optional<std::uint64_t> freeSpace(const std::filesystem::path&) override {
    return std::nullopt;
  }
  void wait(const std::string&) override {}
};

}  // namespace velm::bench
