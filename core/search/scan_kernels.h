#pragma once

#include <vector>

#include "core/search/scan_kernel_set.h"

// Which version of the scan kernels the search runs.

// The versions that this processor can run, fastest first; the portable one
// comes last.
const std::vector<const TScanKernels*>& RunnableScanKernels();

// The version that the search uses: the fastest runnable one, chosen once,
// unless ForceScanKernels chose another.
const TScanKernels& ActiveScanKernels();

// Makes the search use kernels (nullptr: back to the fastest), so that tests
// and benchmarks can run every version.
// REQUIRES: kernels is null or one of RunnableScanKernels().
void ForceScanKernels(const TScanKernels* kernels);
