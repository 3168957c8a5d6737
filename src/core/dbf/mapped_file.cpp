#include "core/dbf/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/dbf/bytes.h"
#include "core/dbf/table.h"

namespace velm::dbf {

namespace {

// The mapped files, for the fault guard: a fixed table of address ranges, read by the signal
// handler without locks.
struct Range {
  std::atomic<std::uintptr_t> begin{0}, end{0};
};
constexpr std::size_t kRanges = 512;
Range ranges[kRanges];
std::uintptr_t pageSize = 4096;
struct sigaction before;

// A fault on a page of a mapped file lies past the file's end: the rest of the map becomes
// zero pages and the read goes on. Any other fault is handled as it was before the guard.
void onBusFault(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Range& r : ranges) {
    const std::uintptr_t b = r.begin.load(std::memory_order_acquire),
                         e = r.end.load(std::memory_order_acquire);
    if (b == 0 || at < b || at >= e) continue;
    const std::uintptr_t page = at & ~(pageSize - 1);
    if (::mmap(reinterpret_cast<void*>(page), e - page, PROT_READ | PROT_WRITE,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
      return;
  }
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) return before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    return before.sa_handler(sig);
  }
  // The default action, taken when the faulting read runs again.
  ::signal(sig, SIG_DFL);
}

void installGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_sigaction = onBusFault;
    act.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&act.sa_mask);
    ::sigaction(SIGBUS, &act, &before);
  });
}

bool guard(char* p, std::size_t length) {
  const auto b = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t e = b + (length + pageSize - 1) / pageSize * pageSize;
  for (Range& r : ranges) {
    std::uintptr_t free = 0;
    if (r.begin.compare_exchange_strong(free, b, std::memory_order_acq_rel)) {
      r.end.store(e, std::memory_order_release);
      return true;
    }
  }
  return false;
}

}  // namespace

void unmapFile(char* p, std::size_t length) noexcept {
  const auto b = reinterpret_cast<std::uintptr_t>(p);
  for (Range& r : ranges)
    if (r.begin.load(std::memory_order_acquire) == b) {
      r.end.store(0, std::memory_order_release);
      r.begin.store(0, std::memory_order_release);
      break;
    }
  ::munmap(p, length);
}

bool mapFile(const fs::path& path, Io& io, std::uint64_t size, RecordBuffer& out) {
  if (&io != &systemIo() || size < 32) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The header first, read as the engine reads it: tables with a memo file are read whole (their
  // memo file goes with them), and so is a header the file can't hold.
  unsigned char head[32];
  bool fits = ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head);
  if (fits) {
    const std::uint64_t need =
        detail::le16(head + 8) + std::uint64_t{detail::le32(head + 4)} * detail::le16(head + 10);
    fits = (head[0] == 0x02 || head[0] == 0x03) && need >= 32 && need <= size;
  }
  void* p = fits ? ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE, fd, 0)
                 : MAP_FAILED;
  ::close(fd);
  if (p == MAP_FAILED) return false;
  installGuard();
  char* bytes = static_cast<char*>(p);
  if (!guard(bytes, static_cast<std::size_t>(size))) {
    ::munmap(p, static_cast<std::size_t>(size));
    return false;
  }
  ::madvise(p, static_cast<std::size_t>(size), MADV_WILLNEED);
  out = RecordBuffer::adoptMapping(bytes, static_cast<std::size_t>(size),
                                   static_cast<std::size_t>(size));
  return true;
}

Table Table::openMapped(const fs::path& path, Io& io, int workers, const OpenTag* build) {
  return openLocked(path, nullptr, io, true, workers, build);
}

}  // namespace velm::dbf
