#pragma once
// The converted form of a column's texts, each distinct text converted once: names, captions
// and codes repeat from record to record, and each conversion opens a converter of its own.
// Holds up to a bound of texts, then starts afresh, so memory stays flat in rows.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velm::spreadsheet {

template <typename Value>
class TextMemo {
 public:
  // The value of `key`, made by `make(key)` the first time.
  template <typename Make>
  const Value& get(std::string_view key, const Make& make) {
    auto it = seen_.find(key);
    if (it != seen_.end()) return it->second;
    if (seen_.size() >= kBound) seen_.clear();
    return seen_.emplace(std::string(key), make(key)).first->second;
  }

 private:
  static constexpr std::size_t kBound = 4096;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Value, Hash, std::equal_to<>> seen_;
};

// Whether every byte is ASCII: such a text is the same in GBK and UTF-8.
inline bool asciiOnly(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace velm::spreadsheet
