#pragma once
// Settings of this installation that are not part of the exchanged tables: the printer, the
// removable-media folder, the web link, the calculator. Kept as "key=value" lines (UTF-8) in
// local\settings.ini and saved atomically.
#include <map>
#include <string>
#include <string_view>

#include "core/model/installation.h"

namespace velm::model {

class AppSettings {
 public:
  explicit AppSettings(const Installation& inst);

  std::string get(std::string_view key, std::string_view fallback = {}) const;
  void set(std::string_view key, std::string_view value);
  // Writes the file (a new file beside the old, renamed over it).
  void save() const;

  // Keys in use.
  static constexpr const char* kPrinter = "printer";
  static constexpr const char* kRemovableFolder = "removable_folder";
  static constexpr const char* kWebLink = "web_link";
  static constexpr const char* kCalculator = "calculator";

 private:
  const Installation* inst_;
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace velm::model
