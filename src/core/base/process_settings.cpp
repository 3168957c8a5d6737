/*
 * Fixes two glibc malloc thresholds, at 1 MiB and 512 KiB.
 */
#include "core/base/process_settings.h"

#include <malloc.h>

namespace velm {

void applyProcessSettings() {
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024);
}

}  // namespace velm
