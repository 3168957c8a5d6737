/*
 * Wraps each file the underlying interface creates or opens for update in an object that forwards
 * writes and size but turns flush into nothing, so a caller written to flush its files runs
 * unchanged without waiting for the disk.
 */
#include "core/print/unflushed_io.h"

namespace velm::print {
namespace {

class UnflushedFile : public dbf::OutFile {
 public:
  explicit UnflushedFile(std::unique_ptr<dbf::OutFile> to) : to_(std::move(to)) {}
  void write(std::string_view bytes) override { to_->write(bytes); }
  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    to_->writeAt(offset, bytes);
  }
  void flush() override {}
  std::uint64_t size() const override { return to_->size(); }

 private:
  std::unique_ptr<dbf::OutFile> to_;
};

}  // namespace

std::unique_ptr<dbf::OutFile> UnflushedIo::create(const dbf::fs::path& p) {
  return std::make_unique<UnflushedFile>(to_.create(p));
}

std::unique_ptr<dbf::OutFile> UnflushedIo::openForUpdate(const dbf::fs::path& p) {
  return std::make_unique<UnflushedFile>(to_.openForUpdate(p));
}

}  // namespace velm::print
