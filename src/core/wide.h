// 128-bit unsigned arithmetic for the multiply-based engines, the ranlux++
// reduction, the ziggurat and the integer cursor.
//
// Where the compiler has a native 128-bit integer (__SIZEOF_INT128__: every
// 64-bit target of GCC and clang), u128 is that type. Elsewhere (32-bit
// targets) u128 is u128_pair, two 64-bit words with the operators those
// callers use, and the 64x64-bit product is built from 32-bit limbs. Both
// compute the same values modulo 2^128; u128_pair and mul64_limbs are always
// compiled, so the tests compare them with the native type on 64-bit hosts.
#pragma once

#include <cstdint>
#include <type_traits>

namespace tessary_impl {

// a * b as 128 bits from four 32 x 32-bit products: returns the low word and
// stores the high word in *hi.
inline uint64_t mul64_limbs(uint64_t a, uint64_t b, uint64_t *hi) {
    const uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
    const uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Below 3 * 2^32: no overflow.
    const uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    *hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    return (mid << 32) | (p00 & 0xffffffffu);
}

// a * b as 128 bits: low word returned, high word in *hi.
inline uint64_t mul64_wide(uint64_t a, uint64_t b, uint64_t *hi) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 native_u128;
    const native_u128 p = static_cast<native_u128>(a) * b;
    *hi = static_cast<uint64_t>(p >> 64);
    return static_cast<uint64_t>(p);
#else
    return mul64_limbs(a, b, hi);
#endif
}

// High 64 bits of a * b.
inline uint64_t mul64_high(uint64_t a, uint64_t b) {
    uint64_t hi;
    mul64_wide(a, b, &hi);
    return hi;
}

// A 128-bit unsigned value as two words, arithmetic modulo 2^128.
struct u128_pair {
    uint64_t lo, hi;

    template <class T>
    static constexpr bool negative(T v) {
        if constexpr (std::is_signed<T>::value) return v < 0;
        return false;
    }

    constexpr u128_pair() : lo(0), hi(0) {}
    constexpr u128_pair(uint64_t l, uint64_t h) : lo(l), hi(h) {}
    // Any integer converts as it would to the native type (u128 x = 1,
    // x & 1, 96 * x): negative values sign-extend.
    template <class T, class = std::enable_if_t<std::is_integral<T>::value>>
    constexpr u128_pair(T v)  // NOLINT: implicit, like an integer conversion
        : lo(static_cast<uint64_t>(v)), hi(negative(v) ? ~uint64_t(0) : 0) {}

    // The low word, narrowed as an integer would be; bool: nonzero.
    template <class T, class = std::enable_if_t<std::is_integral<T>::value>>
    constexpr explicit operator T() const {
        return std::is_same<T, bool>::value ? static_cast<T>((lo | hi) != 0) : static_cast<T>(lo);
    }

    friend u128_pair operator+(u128_pair a, u128_pair b) {
        const uint64_t lo = a.lo + b.lo;
        return u128_pair(lo, a.hi + b.hi + (lo < a.lo));
    }
    friend u128_pair operator-(u128_pair a, u128_pair b) {
        return u128_pair(a.lo - b.lo, a.hi - b.hi - (a.lo < b.lo));
    }
    friend u128_pair operator*(u128_pair a, u128_pair b) {
        uint64_t h;
        const uint64_t lo = mul64_limbs(a.lo, b.lo, &h);
        return u128_pair(lo, h + a.lo * b.hi + a.hi * b.lo);
    }
    friend u128_pair operator&(u128_pair a, u128_pair b) { return u128_pair(a.lo & b.lo, a.hi & b.hi); }
    friend u128_pair operator|(u128_pair a, u128_pair b) { return u128_pair(a.lo | b.lo, a.hi | b.hi); }
    friend u128_pair operator^(u128_pair a, u128_pair b) { return u128_pair(a.lo ^ b.lo, a.hi ^ b.hi); }
    friend u128_pair operator~(u128_pair a) { return u128_pair(~a.lo, ~a.hi); }
    friend u128_pair operator-(u128_pair a) { return u128_pair(0) - a; }
    // Shifts by 0..127 bits.
    friend u128_pair operator<<(u128_pair a, int n) {
        if (n == 0) return a;
        if (n >= 64) return u128_pair(0, a.lo << (n - 64));
        return u128_pair(a.lo << n, (a.hi << n) | (a.lo >> (64 - n)));
    }
    friend u128_pair operator>>(u128_pair a, int n) {
        if (n == 0) return a;
        if (n >= 64) return u128_pair(a.hi >> (n - 64), 0);
        return u128_pair((a.lo >> n) | (a.hi << (64 - n)), a.hi >> n);
    }
    friend bool operator==(u128_pair a, u128_pair b) { return a.lo == b.lo && a.hi == b.hi; }
    friend bool operator!=(u128_pair a, u128_pair b) { return !(a == b); }
    friend bool operator<(u128_pair a, u128_pair b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }

    u128_pair &operator+=(u128_pair b) { return *this = *this + b; }
    u128_pair &operator-=(u128_pair b) { return *this = *this - b; }
    u128_pair &operator*=(u128_pair b) { return *this = *this * b; }
    u128_pair &operator^=(u128_pair b) { return *this = *this ^ b; }
    u128_pair &operator|=(u128_pair b) { return *this = *this | b; }
    u128_pair &operator&=(u128_pair b) { return *this = *this & b; }
    u128_pair &operator<<=(int n) { return *this = *this << n; }
    u128_pair &operator>>=(int n) { return *this = *this >> n; }
};

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 u128;
#else
typedef u128_pair u128;
#endif

// 128-bit values live in two state words, low word first.
inline u128 make_u128(uint64_t lo, uint64_t hi) { return (static_cast<u128>(hi) << 64) | lo; }
inline void store_u128(uint64_t *w, u128 v) {
    w[0] = static_cast<uint64_t>(v);
    w[1] = static_cast<uint64_t>(v >> 64);
}

// Two's complement view for signed running carries: v sign-extended to 128
// bits, and v shifted right by 64 with the sign bit copied (an arithmetic
// shift of the value read as signed). Templates so that the tests check the
// two-word type too.
template <class U = u128>
inline U u128_from_signed(int64_t v) {
    return (static_cast<U>(v < 0 ? ~uint64_t(0) : 0) << 64) | static_cast<U>(static_cast<uint64_t>(v));
}
template <class U>
inline U u128_sar64(U v) {
    const uint64_t h = static_cast<uint64_t>(v >> 64);
    return (static_cast<U>((h >> 63) ? ~uint64_t(0) : 0) << 64) | static_cast<U>(h);
}

}  // namespace tessary_impl
