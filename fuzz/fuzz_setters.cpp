// libFuzzer target: state setting, parameter setters, jumps and advances with
// arbitrary words on every engine (run_setters in harness.h).
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::report(fuzz::run_setters(data, size));
}
