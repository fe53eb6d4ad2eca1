// TEMPORARY: placeholders until these engines land; they must not ship.
#include <cstring>
#include "engines/engines.h"
#define PENDING(name) void name(uint64_t *out, size_t count, tessary_rng *) { std::memset(out, 0, count * 8); }
PENDING(refill_pcg64)
PENDING(refill_sfc64)
PENDING(refill_squares)
PENDING(refill_cwg128)
PENDING(refill_philox)
PENDING(refill_chacha20)
PENDING(refill_ranluxpp)
