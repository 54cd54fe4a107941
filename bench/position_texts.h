#pragma once

// Position texts shared by the list benchmarks.

#include <string>
#include <vector>

#include "core/lists/position_list.h"

// The i-th of a run of distinct position texts: 0,0 1,0 ... 999,0 0,1 ...
inline std::string NumberedPosition(int i) { return FormatPosition(i % 1000, i / 1000); }

// 1,024 lookups for a list of the first `lines` numbered positions,
// alternating between texts it holds (spread over the whole list) and texts
// it does not hold.
inline std::vector<std::string> LookupProbes(int lines) {
    std::vector<std::string> probes;
    for (int i = 0; i < 1024; ++i)
        probes.push_back(i % 2 ? NumberedPosition(i * 7919 % lines) : FormatPosition(5000 + i, 5000));
    return probes;
}
