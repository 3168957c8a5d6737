/*
 * Converts a UTF-8 literal to GBK bytes by calling text::fromUtf8.
 */
#include "core/test_support.h"

#include "core/base/text.h"

namespace velm::test {
std::string gbk(const char* utf8) { return text::fromUtf8(utf8); }
}  // namespace velm::test
