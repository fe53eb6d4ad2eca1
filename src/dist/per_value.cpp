// The samplers with parameters per value (tessary_<law>_v): each law's
// record for the planner (per_value.h) and its exported function. A law's
// domain, its degenerate values and its method per value are stated in
// docs/reproducibility.md ("Parameters per value").
#include "dist/per_value.h"

#include "dist/discrete.h"
#include "dist/dist.h"

namespace tessary_impl {

namespace {

constexpr double v_inf = std::numeric_limits<double>::infinity();

template <int N>
bool any_nan(const double *a) {
    bool r = false;
    for (int q = 0; q < N; q++) r |= a[q] != a[q];
    return r;
}

const char nan_tuple[] = "NaN parameter";

// ---- Location and scale: the standard variates of the values in one fill,
// then each value's own parameters.

// z * sigma + mu, mu itself for a scale of 0 or an infinite location.
inline double location_scale(double z, double mu, double sigma) {
    if (sigma == 0.0 || std::isinf(mu)) return mu;
    return mu == 0.0 && sigma == 1.0 ? z : z * sigma + mu;
}

struct normal_law {
    static constexpr int K = 2;
    using value_type = double;
    static constexpr bool grouped = false;
    static double na() { return std::numeric_limits<double>::quiet_NaN(); }
    static bool nan(const double *a) { return any_nan<K>(a); }
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!(a[1] >= 0.0 && a[1] < v_inf)) return "tessary_normal_v: every sigma must be finite and >= 0";
        return nullptr;
    }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (a[1] == 0.0 || std::isinf(a[0])) {
            std::fill(x, x + n, a[0]);
            return true;
        }
        return tessary_normal(x, n, a[0], a[1], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        fill_norm(x, n, rng);
        v_walk<K> w(p, at);
        for (size_t i = 0; i < n; i++) {
            double a[K];
            w.next(a);
            x[i] = location_scale(x[i], a[0], a[1]);
        }
        return true;
    }
};

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_normal_v(double *x, size_t n, const double *mu, size_t mu_len, const double *sigma, size_t sigma_len,
                      unsigned char *status, tessary_rng *rng) {
    const vparam p[] = {{mu, mu_len}, {sigma, sigma_len}};
    return run_v<normal_law>(x, n, p, status, "invalid arguments to tessary_normal_v", rng);
}

}  // extern "C"
