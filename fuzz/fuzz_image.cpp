// libFuzzer target: tessary_deserialize on arbitrary bytes, then a draw from
// every sampler (run_image in harness.h).
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::report(fuzz::run_image(data, size));
}
