// Operating-system entropy and the counter-and-splitmix64 fallback.
#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/internal.h"

#if defined(__linux__)
#include <sys/random.h>
#endif

bool os_entropy(void *dst, size_t len) {
#if defined(__linux__)
    unsigned char *p = static_cast<unsigned char *>(dst);
    while (len > 0) {
        ssize_t got = getrandom(p, len, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += got;
        len -= static_cast<size_t>(got);
    }
    return true;
#else
    (void)dst;
    (void)len;
    return false;
#endif
}

// Nanoseconds from a monotonic counter, mixed with the destination's address,
// through splitmix64; each 8-byte piece stored little-endian.
void fallback_entropy(void *dst, size_t len) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const double frequency = 1e9;  // the counter counts nanoseconds
    const double counter = static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
    const double ns = counter * 1000000000.0 / frequency;
    uint64_t t = ns >= 9223372036854775808.0
                     ? static_cast<uint64_t>(ns - 9223372036854775808.0) + (UINT64_C(1) << 63)
                     : static_cast<uint64_t>(ns);
    uint64_t x = t ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(dst));
    unsigned char *p = static_cast<unsigned char *>(dst);
    for (size_t off = 0; off < len; off += 8) {
        x += UINT64_C(0x9e3779b97f4a7c15);
        uint64_t z = x;
        z = (z ^ (z >> 30)) * UINT64_C(0xbf58476d1ce4e5b9);
        z = (z ^ (z >> 27)) * UINT64_C(0x94d049bb133111eb);
        z ^= z >> 31;
        for (size_t b = 0; b < 8 && off + b < len; b++) p[off + b] = static_cast<unsigned char>(z >> (8 * b));
    }
}
