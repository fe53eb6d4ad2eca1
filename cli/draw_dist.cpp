// tessary draw unif|norm|exp|lognormal|gumbel|pareto|weibull|skew-normal N
// [params]: continuous variates, one per line with 17 significant digits so
// that every value reads back as the same double.
//
// All N values come from one library call: the normal and exponential fills
// take their slow-path words after the whole block, so drawing in chunks
// would give other values than a program asking for N at once.
#include <cstdio>
#include <new>
#include <vector>

#include "common.h"
#include "output.h"

namespace {

using sample_fn = bool (*)(double *x, size_t n, const double *p, tessary_rng *rng);

// Ties the command-line wording of a distribution to the call that draws it. Only the first
// nparams slots of params, help and defaults carry meaning; for exp the later ones are null or
// zero, so loops have to stop at nparams. A kind with four parameters would need wider arrays
// here, in dist_options and in run.
struct dist_kind {
    const char *name;
    const char *description;
    int nparams;
    const char *params[3];
    const char *help[3];
    double defaults[3];
    const char *fallback;
    sample_fn sample;
};

// The position of a row is its identity: row k keeps its parsed options in options[k]. The lambdas
// capture nothing, which is what lets them convert to sample_fn, and they read p in the order of
// params. The help strings repeat the defaults by hand, so a changed default has to be edited in
// both places.
const dist_kind kinds[] = {
    {"unif", "N uniform doubles on [A,B)", 2, {"A", "B"}, {"lower bound (default 0)", "upper bound (default 1)"},
     {0.0, 1.0}, "tessary unif failed",
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_unif(x, n, p[0], p[1], g); }},
    {"norm", "N normal variates", 2, {"MU", "SIGMA"}, {"mean (default 0)", "standard deviation (default 1)"},
     {0.0, 1.0}, "tessary normal failed",
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_normal(x, n, p[0], p[1], g); }},
    {"exp", "N exponential variates", 1, {"SCALE"}, {"mean (default 1)"}, {1.0}, "tessary exp failed",
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_exp(x, n, p[0], g); }},
    {"lognormal", "N lognormal variates exp(MU + SIGMA Z)", 2, {"MU", "SIGMA"},
     {"log-scale mean (default 0)", "log-scale standard deviation (default 1)"}, {0.0, 1.0},
     "tessary lognormal failed",
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_lognormal(x, n, p[0], p[1], g); }},
    {"gumbel", "N Gumbel variates", 2, {"MU", "BETA"}, {"location (default 0)", "scale (default 1)"},
     {0.0, 1.0}, "tessary gumbel failed",
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_gumbel(x, n, p[0], p[1], g); }},
    {"pareto", "N Pareto variates", 2, {"XM", "ALPHA"}, {"scale, the minimum (default 1)", "shape (default 1)"},
     {1.0, 1.0}, "tessary pareto failed",
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_pareto(x, n, p[0], p[1], g); }},
    {"weibull", "N Weibull variates", 2, {"K", "LAMBDA"}, {"shape (default 1)", "scale (default 1)"},
     {1.0, 1.0}, "tessary weibull failed",
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_weibull(x, n, p[0], p[1], g); }},
    {"skew-normal", "N skew-normal variates", 3, {"XI", "OMEGA", "ALPHA"},
     {"location (default 0)", "scale (default 1)", "shape (default 0)"}, {0.0, 1.0, 0.0},
     "tessary skew normal failed",
     [](double *x, size_t n, const double *p, tessary_rng *g) {
         return tessary_skew_normal(x, n, p[0], p[1], p[2], g);
     }},
};
constexpr size_t kind_count = sizeof kinds / sizeof kinds[0];

// Option storage of each kind's subcommand.
struct dist_options {
    generator_options gen;
    output_options out;
    std::string count;
    // Raw text of the optional parameters; an empty string means not given and makes run take the
    // default.
    std::string params[3];
    bool bitexact = false;
    bool full_mantissa = false;
};
// Static because CLI11 holds references to these fields and fills them during parsing, after
// register_draw_dist has returned.
dist_options options[kind_count];

void run(const dist_kind &kind, const dist_options &o) {
    const uint64_t n = parse_u64(o.count, "count");
    double p[3];
    // For 'pareto 5 2' params is {"2", ""}, so p becomes {2, 1}: XM from the text, ALPHA from the
    // table.
    for (int i = 0; i < kind.nparams; i++)
        p[i] = o.params[i].empty() ? kind.defaults[i] : parse_double(o.params[i], kind.params[i]);
    rng_ptr rng = make_generator(o.gen);
    // Both switches are settings of the generator, so they have to be in place before kind.sample
    // draws from it.
    check(tessary_bitexact(rng.get(), o.bitexact), rng.get(), "tessary bitexact failed");
    check(tessary_full_mantissa(rng.get(), o.full_mantissa), rng.get(), "tessary full mantissa failed");
    std::vector<double> x;
    try {
        // Fails in two ways: length_error when n exceeds the vector's max_size (2^61 doubles would
        // be 2^64 bytes), bad_alloc when the size is legal but the memory is not there. Both end
        // in the same message, before the writer is built.
        x.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
        throw cli_error("out of memory for " + o.count + " values");
    } catch (const std::length_error &) {
        throw cli_error("out of memory for " + o.count + " values");
    }
    value_writer out(o.out, n, "value");
    out.note_drawing();
    double dummy;
    // An empty vector may return a null data(), so N = 0 passes the address of dummy instead. The
    // call is made even then, and its result goes through check like any other.
    check(kind.sample(n ? x.data() : &dummy, static_cast<size_t>(n), p, rng.get()), rng.get(), kind.fallback);
    out.write(x.data(), x.size());
    out.finish();
}

}  // namespace

void register_draw_dist(CLI::App &draw) {
    for (size_t k = 0; k < kind_count; k++) {
        const dist_kind &kind = kinds[k];
        dist_options &o = options[k];
        auto *cmd = draw.add_subcommand(kind.name, kind.description);
        cmd->add_option("N", o.count, "count")->required();
        // These names have no dashes, so CLI11 takes them as positionals in the order added: SIGMA
        // can only follow a MU.
        for (int i = 0; i < kind.nparams; i++) cmd->add_option(kind.params[i], o.params[i], kind.help[i]);
        cmd->add_flag("--bitexact", o.bitexact, "the library's own exp and log instead of the platform's");
        cmd->add_flag("--full-mantissa", o.full_mantissa, "53-bit instead of 52-bit uniform doubles");
        add_output_options(cmd, o.out);
        add_generator_options(cmd, o.gen, false);
        // Captures the index alone; the callback looks up the row and its options when the
        // subcommand has been parsed.
        cmd->callback([k]() { run(kinds[k], options[k]); });
    }
}
