// Operating-system entropy and the counter-and-splitmix64 fallback.
#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/internal.h"

#if defined(__linux__)
#include <sys/random.h>  // getrandom
#elif defined(_WIN32)
#include <windows.h>
#include <bcrypt.h>  // BCryptGenRandom (link bcrypt)
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__) || \
    defined(__DragonFly__)
#include <stdlib.h>  // arc4random_buf
#define TESSARY_ARC4RANDOM 1
#endif

namespace tessary_impl {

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
#elif defined(_WIN32)
    // The system-preferred generator, in pieces that fit its ULONG length.
    unsigned char *p = static_cast<unsigned char *>(dst);
    while (len > 0) {
        const ULONG n = len > 0x40000000u ? 0x40000000u : static_cast<ULONG>(len);
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, p, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
        p += n;
        len -= n;
    }
    return true;
#elif defined(TESSARY_ARC4RANDOM)
    // The kernel-seeded generator of macOS and the BSDs; it cannot fail.
    arc4random_buf(dst, len);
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

}  // namespace tessary_impl
