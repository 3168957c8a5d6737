#pragma once
// The bytes of a table's records in memory. Unlike a string it grows without filling the new
// bytes first when they are about to be overwritten, so a table read from its file costs one
// read into fresh memory and nothing more; a large buffer asks for huge pages, so that fresh
// memory costs a fault per 2 MB rather than per 4 KB.
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace velm::dbf {

// Unmaps a file mapped by mapFile (mapped_file.h).
void unmapFile(char* p, std::size_t length) noexcept;

class RecordBuffer {
 public:
  RecordBuffer() = default;
  RecordBuffer(RecordBuffer&& o) noexcept
      : bytes_(std::move(o.bytes_)), size_(o.size_), capacity_(o.capacity_) {
    o.size_ = o.capacity_ = 0;
  }
  RecordBuffer& operator=(RecordBuffer&& o) noexcept {
    bytes_ = std::move(o.bytes_);
    size_ = o.size_;
    capacity_ = o.capacity_;
    o.size_ = o.capacity_ = 0;
    return *this;
  }
  RecordBuffer& operator=(std::string_view bytes) {
    resizeForOverwrite(bytes.size());
    if (!bytes.empty()) std::memcpy(bytes_.get(), bytes.data(), bytes.size());
    return *this;
  }

  // Takes over a file mapped privately (mapped_file.h): `size` bytes readable from `p`, the
  // mapping `length` bytes long, unmapped when the buffer lets go of it. Writes stay private.
  static RecordBuffer adoptMapping(char* p, std::size_t size, std::size_t length) {
    RecordBuffer b;
    b.bytes_ = Bytes(p, Free{length, true});
    b.size_ = b.capacity_ = size;
    return b;
  }

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }

  // Room for n bytes without moving them again.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    Bytes grown = allocate(n);
    if (size_) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = n;
  }
  // n bytes; bytes added are left as they come, for the caller to write.
  void resizeForOverwrite(std::size_t n) {
    if (n > capacity_) reserve(std::max(n, capacity_ + capacity_ / 2));
    size_ = n;
  }
  // n bytes; bytes added are `fill` (blank, as an empty field is).
  void resize(std::size_t n, char fill = ' ') {
    const std::size_t old = size_;
    resizeForOverwrite(n);
    if (n > old) std::memset(bytes_.get() + old, fill, n - old);
  }
  void assign(std::size_t n, char fill) {
    size_ = 0;
    resize(n, fill);
  }
  void clear() { size_ = 0; }

 private:
  // A large buffer is a mapping of its own (`mapped` bytes), so its memory goes back to the
  // system when it is freed; the allocator would keep it for later allocations.
  struct Free {
    Free() noexcept {}
    explicit Free(std::size_t m, bool f = false) noexcept : mapped(m), file(f) {}
    std::size_t mapped = 0;
    bool file = false;  // a mapped file, known to the guard of mapped files
    void operator()(char* p) const {
      if (file)
        unmapFile(p, mapped);
      else if (mapped)
        ::munmap(p, mapped);
      else
        std::free(p);
    }
  };
  using Bytes = std::unique_ptr<char, Free>;

  static Bytes allocate(std::size_t n) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (n >= 2 * kHuge) {
      const std::size_t len = (n + kHuge - 1) / kHuge * kHuge;
      void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      ::madvise(p, len, MADV_HUGEPAGE);  // a hint: without it the pages are small
      return Bytes(static_cast<char*>(p), Free{len});
    }
    void* p = std::malloc(std::max<std::size_t>(n, 1));
    if (!p) throw std::bad_alloc();
    return Bytes(static_cast<char*>(p), Free{});
  }

  Bytes bytes_;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace velm::dbf
