// The laws of a block of per-value gamma values (d, c = 1 / sqrt(9 d) and
// f = scale d of the squeeze-and-reject loop), compiled once per
// instruction-set level (core/isa_each.h; included by gamma.cpp only). No
// include guard: each inclusion is one level's copy. Every lane does the
// scalar operations of law_of in its order, each correctly rounded, so every
// level and width gives the same bits.
namespace {
namespace TESSARY_ISA_NS {

// From the elements s (times mul) and the scales sc of b values: d, c, f.
// True when a shape is below 1 (a NaN shape is not).
bool gamma_laws(const double *s, const double *sc, double mul, size_t b, double *d, double *c, double *f) {
    size_t k = 0;
    bool low_any = false;
#if TESSARY_ISA_LEVEL == 2  // the level, not __AVX512F__: that macro does not follow the pragma here
    {
        const __m512d one = _mm512_set1_pd(1.0), nine = _mm512_set1_pd(9.0), m = _mm512_set1_pd(mul),
                      third = _mm512_set1_pd(0x1.5555555555555p-2);
        __mmask8 any = 0;
        for (; k + 8 <= b; k += 8) {
            const __m512d v = _mm512_mul_pd(_mm512_loadu_pd(s + k), m);
            const __mmask8 low = _mm512_cmp_pd_mask(v, one, _CMP_LT_OQ);
            any |= low;
            const __m512d dd = _mm512_sub_pd(_mm512_mask_add_pd(v, low, v, one), third);
            _mm512_storeu_pd(d + k, dd);
            _mm512_storeu_pd(f + k, _mm512_mul_pd(_mm512_loadu_pd(sc + k), dd));
            // Every lane through the zero-masked square root: GCC builds the
            // plain one on an undefined register, which -Wall reports.
            _mm512_storeu_pd(c + k, _mm512_div_pd(one, _mm512_maskz_sqrt_pd(0xff, _mm512_mul_pd(nine, dd))));
        }
        low_any = any != 0;
    }
#elif TESSARY_ISA_LEVEL == 1 || defined(__AVX__)
    {
        const __m256d one = _mm256_set1_pd(1.0), nine = _mm256_set1_pd(9.0), m = _mm256_set1_pd(mul),
                      third = _mm256_set1_pd(0x1.5555555555555p-2);
        int any = 0;
        for (; k + 4 <= b; k += 4) {
            const __m256d v = _mm256_mul_pd(_mm256_loadu_pd(s + k), m);
            const __m256d low = _mm256_cmp_pd(v, one, _CMP_LT_OQ);
            any |= _mm256_movemask_pd(low);
            const __m256d dd = _mm256_sub_pd(_mm256_blendv_pd(v, _mm256_add_pd(v, one), low), third);
            _mm256_storeu_pd(d + k, dd);
            _mm256_storeu_pd(f + k, _mm256_mul_pd(_mm256_loadu_pd(sc + k), dd));
            _mm256_storeu_pd(c + k, _mm256_div_pd(one, _mm256_sqrt_pd(_mm256_mul_pd(nine, dd))));
        }
        low_any = any != 0;
    }
#elif defined(__SSE2__)
    {
        const __m128d one = _mm_set1_pd(1.0), nine = _mm_set1_pd(9.0), m = _mm_set1_pd(mul),
                      third = _mm_set1_pd(0x1.5555555555555p-2);
        int any = 0;
        for (; k + 2 <= b; k += 2) {
            const __m128d v = _mm_mul_pd(_mm_loadu_pd(s + k), m);
            const __m128d low = _mm_cmplt_pd(v, one);
            any |= _mm_movemask_pd(low);
            const __m128d raised = _mm_add_pd(v, one);
            const __m128d dd = _mm_sub_pd(_mm_or_pd(_mm_and_pd(low, raised), _mm_andnot_pd(low, v)), third);
            _mm_storeu_pd(d + k, dd);
            _mm_storeu_pd(f + k, _mm_mul_pd(_mm_loadu_pd(sc + k), dd));
            _mm_storeu_pd(c + k, _mm_div_pd(one, _mm_sqrt_pd(_mm_mul_pd(nine, dd))));
        }
        low_any = any != 0;
    }
#endif
    for (; k < b; k++) {
        const double v = s[k] * mul;
        const bool low = v < 1;
        low_any |= low;
        d[k] = (low ? v + 1 : v) - 0x1.5555555555555p-2;
        f[k] = sc[k] * d[k];
        c[k] = 1 / std::sqrt(9.0 * d[k]);
    }
    return low_any;
}

}  // namespace TESSARY_ISA_NS
}  // namespace
