#pragma once
// One pass over a loaded source table for every definition that reads it. The rows may be cut
// into consecutive blocks classified side by side, each into buckets and lines of its own, which
// are added up in block order: the sums, the lines, the codes and the key codes are then those
// of one run over the rows in stored order.
#include <cstddef>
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

// Feeds every live row of the table that `reader` reads to every feed, row by row and feed by
// feed in their order, on `workers` side by side (1: on the calling thread) taking blocks of
// at least `blockRows` rows, about four a worker. Sums in 64
// bits may leave the range by one order of adding and not by another, so the blocks are taken
// only where every value they read was at least zero and no sum left the range; otherwise the
// table is fed again on the calling thread. A failure is the one one thread meets first.
void feedTable(const SourceReader& reader, std::string_view name, const std::vector<TableFeed>& feeds,
               std::size_t workers, std::size_t blockRows = 16384);

}  // namespace velm::aggregate
