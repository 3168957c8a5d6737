#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/base/error.h"

namespace velm::test {

// A fresh folder removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velm-test-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    path_ = p ? p : tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// VELM_WORKERS set to `n` while it lives: the workers the runs of a test spread over.
class Workers {
 public:
  explicit Workers(const char* n) {
    if (const char* was = std::getenv("VELM_WORKERS")) old_ = was;
    ::setenv("VELM_WORKERS", n, 1);
  }
  ~Workers() {
    if (old_)
      ::setenv("VELM_WORKERS", old_->c_str(), 1);
    else
      ::unsetenv("VELM_WORKERS");
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

 private:
  std::optional<std::string> old_;
};

// The message of the velm::Error the call throws; empty when it throws none.
inline std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

// What a shell command wrote to its standard output and how it ended: its exit code, -1 when it
// could not be run or did not exit by itself.
struct CommandOutput {
  int code = -1;
  std::string out;
};
inline CommandOutput runCommand(const std::string& command) {
  CommandOutput r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// GBK bytes of a UTF-8 literal, for building rows in tests.
std::string gbk(const char* utf8);

}  // namespace velm::test
