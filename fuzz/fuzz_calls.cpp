// libFuzzer target: a sequence of arbitrary calls with arbitrary arguments on
// one generator (run_calls in harness.h).
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::report(fuzz::run_calls(data, size));
}
