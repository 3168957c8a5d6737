#pragma once
// One pass over a loaded source table for every definition that reads it. The rows may be cut
// into consecutive blocks classified side by side, each into buckets and lines of its own, which
// are added up in block order: the sums, the lines, the codes and the key codes are then those
// of one run over the rows in stored order.
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/aggregate/classify.h"
#include "core/dbf/table.h"

namespace velm::aggregate {

// Source `source` of a classifier, adding into `buckets` and writing its lines into `lines`.
// Feeds may share buckets (the sources of one definition) and lines.
struct TableFeed {
  const Classifier* classifier;
  int source;
  Buckets* buckets;
  std::vector<std::string>* lines;
};

// The pass over one table cut into blocks of at least `blockRows` rows (about four for each of
// `workers`). run(b) classifies block b into buckets and lines of its own and touches no
// target, so the blocks may run on any threads, in any order, while other passes finish.
// Once every block has run, finish() adds them into the feeds' targets in block order. Sums in
// 64 bits may leave the range by one order of adding and not by another, so the blocks are
// taken only where every value they read was at least zero and no sum left the range;
// otherwise finish() feeds the table again on the calling thread. A failure is the one one
// thread meets first.
class TablePass {
 public:
  TablePass(const SourceReader& reader, std::string_view name, std::vector<TableFeed> feeds,
            std::size_t workers, std::size_t blockRows);
  std::size_t blocks() const { return part_.size(); }
  void run(std::size_t block);
  void finish();

 private:
  struct Block {
    std::vector<Buckets> sums;
    std::vector<std::vector<std::string>> lines;
    bool negative = false;
    std::exception_ptr error;
  };
  const SourceReader& reader_;
  std::string name_;
  std::vector<TableFeed> feeds_;
  std::size_t rows_ = 0, blockRows_ = 1;
  std::vector<Buckets*> sumTargets_;
  std::vector<std::vector<std::string>*> lineTargets_;
  std::vector<std::size_t> sumOf_, lineOf_;      // per feed: its target's index
  std::vector<const Classifier*> classifierOf_;  // per sum target
  std::vector<Block> part_;
};

// Feeds every live row of the table that `reader` reads to every feed, row by row and feed by
// feed in their order, on `workers` side by side (1: on the calling thread) as TablePass cuts
// it.
void feedTable(const SourceReader& reader, std::string_view name,
               const std::vector<TableFeed>& feeds, std::size_t workers,
               std::size_t blockRows = 4096);

}  // namespace velm::aggregate
