#pragma once
// The settings of the whole process that the program's engines count on. A program's main
// makes them once, before any run; no library code makes them.

namespace velm {

// glibc raises its thresholds for giving a block a mapping of its own and for trimming its heaps
// each time such a block is freed, so that later blocks of that size come from its heaps and
// stay there once freed: the key orders, parts and lines a run lets go of would be held until
// the process ends. Fixed thresholds return a large block, and a heap's free top, to the system.
void applyProcessSettings();

}  // namespace velm
