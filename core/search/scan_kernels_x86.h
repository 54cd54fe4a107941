#pragma once

// The x86-64 versions of the scan kernels. Each is compiled for its own
// instruction set in a file of its own, which includes nothing but
// intrinsics: an inline function shared with other files could otherwise be
// linked in its AVX form for every caller.

#include "core/search/scan_kernel_set.h"

// REQUIRES (to call the kernels): the processor supports AVX2.
const TScanKernels& Avx2ScanKernels();
// REQUIRES (to call the kernels): the processor supports AVX-512F.
const TScanKernels& Avx512ScanKernels();
