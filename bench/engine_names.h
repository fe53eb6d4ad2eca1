// The engines' names in the library's listing order, from tessary_engines:
// one helper for the benchmarks, the command-line tool and the tests.
#pragma once

#include <string>
#include <vector>

#include "tessary.h"

namespace bench {

inline std::vector<std::string> engine_names() {
    int count = 0, nw = 0, dw = 0;
    tessary_engines(nullptr, nullptr, &count, &nw, &dw);
    std::vector<char> names(static_cast<size_t>(count) * nw), descs(static_cast<size_t>(count) * dw);
    tessary_engines(names.data(), descs.data(), &count, &nw, &dw);
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) out.emplace_back(&names[static_cast<size_t>(i) * nw]);
    return out;
}

}  // namespace bench
