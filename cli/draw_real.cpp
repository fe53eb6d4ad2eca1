// tessary draw KIND N [params]: the continuous samplers, one row each in the
// table below, printed one value per line with 17 significant digits so
// that every value reads back as the same double.
//
// The values are those of one library call of N (stream.h): the uniform
// laws are drawn and written in chunks, parameters per value in the
// library's pieces, and the ziggurat laws, which take their slow-path words
// after the whole block, through the library's stream of the call; the
// other laws built on normals or exponentials come from one call.
#include <cmath>
#include <cstdio>
#include <vector>

#include "common.h"
#include "output.h"
#include "stream.h"

namespace {

constexpr double required = NAN;  // a parameter without a default
constexpr int max_params = 3;

// What the sampler takes of a parameter, as its library function checks it.
enum class range {
    any,       // every double
    positive,  // refused at or below 0
    finite,    // refused when infinite or NaN
    scale,     // positive and finite
};

struct real_param {
    const char *name;
    const char *help;
    double fallback;  // value when not given; NaN: must be given
    range takes = range::any;
};

constexpr range positive = range::positive, finite = range::finite, scale = range::scale;

struct real_kind {
    const char *name;
    const char *description;
    int nparams;
    real_param params[max_params];
    bool (*sample)(double *x, size_t n, const double *p, tessary_rng *rng);
    // With a parameter per value: the law's tessary_<law>_v.
    bool (*sample_v)(double *x, size_t n, const param_lists &p, tessary_rng *rng);
};

// The calls of tessary_<law>_v with one, two or three parameter lists;
// refused elements fail the call (no status array).
#define PER_VALUE1(fn)                                                                          \
    [](double *x, size_t n, const param_lists &p, tessary_rng *g) {                     \
        return fn(x, n, p.data[0], p.len[0], nullptr, g);                                  \
    }
#define PER_VALUE2(fn)                                                                          \
    [](double *x, size_t n, const param_lists &p, tessary_rng *g) {                     \
        return fn(x, n, p.data[0], p.len[0], p.data[1], p.len[1], nullptr, g);        \
    }
#define PER_VALUE3(fn)                                                                                      \
    [](double *x, size_t n, const param_lists &p, tessary_rng *g) {                                 \
        return fn(x, n, p.data[0], p.len[0], p.data[1], p.len[1], p.data[2], p.len[2],      \
                  nullptr, g);                                                                              \
    }

const real_kind kinds[] = {
    {"unif", "N uniform doubles on [A,B)", 2,
     {{"A", "lower bound", 0.0}, {"B", "upper bound", 1.0}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_unif(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_unif_v)},
    {"norm", "N normal variates", 2,
     {{"MU", "mean", 0.0}, {"SIGMA", "standard deviation", 1.0, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_normal(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_normal_v)},
    {"exp", "N exponential variates of mean SCALE (R's rexp takes the rate 1/SCALE)", 1,
     {{"SCALE", "scale, the mean", 1.0, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_exp(x, n, p[0], g); },
     PER_VALUE1(tessary_exp_v)},
    {"lognormal", "N lognormal variates exp(MU + SIGMA Z)", 2,
     {{"MU", "log-scale mean", 0.0}, {"SIGMA", "log-scale standard deviation", 1.0, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_lognormal(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_lognormal_v)},
    {"gumbel", "N Gumbel variates", 2,
     {{"MU", "location", 0.0}, {"BETA", "scale", 1.0, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_gumbel(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_gumbel_v)},
    {"pareto", "N Pareto variates", 2,
     {{"XM", "scale, the minimum", 1.0, positive}, {"ALPHA", "shape", 1.0, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_pareto(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_pareto_v)},
    {"weibull", "N Weibull variates", 2,
     {{"K", "shape", 1.0, positive}, {"LAMBDA", "scale", 1.0, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_weibull(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_weibull_v)},
    {"skew-normal", "N skew-normal variates", 3,
     {{"XI", "location", 0.0}, {"OMEGA", "scale", 1.0, positive}, {"ALPHA", "shape", 0.0}},
     [](double *x, size_t n, const double *p, tessary_rng *g) {
         return tessary_skew_normal(x, n, p[0], p[1], p[2], g);
     },
     PER_VALUE3(tessary_skew_normal_v)},
    {"gamma", "N gamma variates of shape SHAPE and scale SCALE", 2,
     {{"SHAPE", "shape", required, positive}, {"SCALE", "scale (R's rgamma takes rate = 1/SCALE)", 1.0, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_gamma(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_gamma_v)},
    {"chi2", "N chi-square variates with DF degrees of freedom", 1,
     {{"DF", "degrees of freedom", required, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_chi2(x, n, p[0], g); },
     PER_VALUE1(tessary_chi2_v)},
    {"beta", "N beta variates with shapes A and B", 2,
     {{"A", "first shape", required, positive}, {"B", "second shape", required, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_beta(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_beta_v)},
    {"t", "N Student t variates with DF degrees of freedom", 1,
     {{"DF", "degrees of freedom", required, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_t(x, n, p[0], g); },
     PER_VALUE1(tessary_t_v)},
    {"f", "N F variates with D1 and D2 degrees of freedom", 2,
     {{"D1", "numerator degrees of freedom", required, positive}, {"D2", "denominator degrees of freedom", required, positive}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_f(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_f_v)},
    {"cauchy", "N Cauchy variates", 2,
     {{"LOCATION", "location", 0.0, finite}, {"SCALE", "scale", 1.0, scale}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_cauchy(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_cauchy_v)},
    {"logis", "N logistic variates", 2,
     {{"LOCATION", "location", 0.0, finite}, {"SCALE", "scale", 1.0, scale}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_logistic(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_logistic_v)},
    {"laplace", "N Laplace (double exponential) variates", 2,
     {{"LOCATION", "location", 0.0, finite}, {"SCALE", "scale", 1.0, scale}},
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_laplace(x, n, p[0], p[1], g); },
     PER_VALUE2(tessary_laplace_v)},
};
constexpr size_t kind_count = sizeof kinds / sizeof kinds[0];

// Laws of one uniform per value, in order, whatever the count: drawn and
// written a chunk at a time (see stream.h). The others take the ziggurat's
// normals or exponentials, whose slow paths take their words after the
// whole call's block, so consecutive calls do not give one call's values.
bool in_chunks(const real_kind &kind) {
    const std::string name = kind.name;
    return name == "unif" || name == "logis" || name == "gumbel";
}

// Laws of one call of the ziggurat fill and an element-wise map: the
// library's stream of the call (tessary_stream_open), under its name there,
// or null. Their parameters are the law's, in the same order.
const char *stream_law(const real_kind &kind) {
    static const char *const names[][2] = {
        {"norm", "normal"}, {"exp", "exp"}, {"lognormal", "lognormal"}, {"pareto", "pareto"}, {"weibull", "weibull"}};
    for (const auto &n : names)
        if (std::string(kind.name) == n[0]) return n[1];
    return nullptr;
}

// Kinds whose scale can be given as R's rate = 1/scale with --rate: the
// index of that scale parameter, or -1.
int rate_param(const real_kind &kind) {
    const std::string name = kind.name;
    if (name == "exp") return 0;
    if (name == "gamma") return 1;
    return -1;
}

// Option storage of each kind's subcommand.
struct real_args {
    generator_options gen;
    output_options out;
    std::string count;
    std::string params[max_params];
    CLI::Option *given[max_params] = {};
    std::string rate;
    CLI::Option *rate_given = nullptr;
    bool bitexact = false;
    bool full_mantissa = false;
};
real_args args[kind_count];

// Parameter i as the user wrote it, or its default.
std::string shown(const real_kind &kind, const real_args &a, int i) {
    if (a.given[i]->count()) return "'" + a.params[i] + "'";
    char text[40];
    std::snprintf(text, sizeof text, "%g (the default)", kind.params[i].fallback);
    return text;
}

void run(const real_kind &kind, const real_args &a) {
    const uint64_t n = parse_u64(a.count, "count");
    // Each parameter: one number, or a list with one per value.
    std::vector<double> p[max_params];
    for (int i = 0; i < kind.nparams; i++)
        // Given means parsed, even when empty: an empty text is no number.
        p[i] = a.given[i]->count() ? parse_param(a.params[i], kind.params[i].name)
                                   : std::vector<double>{kind.params[i].fallback};
    const bool by_rate = a.rate_given && a.rate_given->count();
    if (by_rate) {
        const int r = rate_param(kind);
        if (a.given[r]->count())
            throw cli_error(std::string("give either ") + kind.params[r].name + " or --rate, not both");
        // The scale is 1/rate, as R's rexp and rgamma take it (in a list, a
        // rate of 0 is a scale of infinity, which the library refuses as R does).
        p[r] = parse_param(a.rate, "--rate");
        if (p[r].size() == 1 && !(p[r][0] > 0 && std::isfinite(p[r][0])))
            throw cli_error("--rate must be a positive finite number: '" + a.rate + "'");
        for (double &v : p[r]) v = 1.0 / v;
    }
    // The library's conditions on one number, checked here to name the
    // parameter at fault; the entries of lists are the library's to check.
    bool single = true;
    for (int i = 0; i < kind.nparams; i++) {
        const real_param &q = kind.params[i];
        single = single && p[i].size() == 1;
        if (p[i].size() != 1 || (i == rate_param(kind) && by_rate)) continue;
        const double v = p[i][0];
        if ((q.takes == range::positive || q.takes == range::scale) && v <= 0)
            throw cli_error(std::string(q.name) + " must be " +
                            (q.takes == range::scale ? "a positive finite number" : "> 0") + ": " + shown(kind, a, i));
        if ((q.takes == range::finite || q.takes == range::scale) && !std::isfinite(v))
            throw cli_error(std::string(q.name) + " must be " +
                            (q.takes == range::scale ? "a positive finite number" : "finite") + ": " + shown(kind, a, i));
    }
    if (single && std::string(kind.name) == "unif" && p[0][0] >= p[1][0])
        throw cli_error("A must be below B: " + shown(kind, a, 0) + " and " + shown(kind, a, 1));
    rng_ptr rng = make_generator(a.gen);
    check(tessary_bitexact(rng.get(), a.bitexact), rng.get(), "--bitexact");
    check(tessary_full_mantissa(rng.get(), a.full_mantissa), rng.get(), "--full-mantissa");
    value_writer out(a.out, n, "value");
    std::vector<std::vector<double>> lists(p, p + kind.nparams);
    auto call = [&](double *x, size_t len, const param_lists &l, tessary_rng *g) {
        if (single) {
            double one[max_params];
            for (int i = 0; i < kind.nparams; i++) one[i] = l.data[i][0];
            return kind.sample(x, len, one, g);
        }
        return kind.sample_v(x, len, l, g);
    };
    draw_streamed<double>(
        n, lists, in_chunks(kind), rng.get(), a.count, std::string("draw ") + kind.name, call,
        [&](const double *x, size_t len) { out.write(x, len); }, [&] { out.note_drawing(); }, stream_law(kind));
    out.finish();
    finish_generator(a.gen, rng.get());
}

}  // namespace

void register_draw_real(CLI::App &draw) {
    for (size_t k = 0; k < kind_count; k++) {
        const real_kind &kind = kinds[k];
        real_args &a = args[k];
        auto *cmd = draw.add_subcommand(kind.name, kind.description);
        cmd->add_option("N", a.count, "count")->required()->type_name("INT");
        for (int i = 0; i < kind.nparams; i++) {
            const real_param &p = kind.params[i];
            std::string help = p.help;
            if (!std::isnan(p.fallback)) {
                char text[32];
                std::snprintf(text, sizeof text, " (default %g)", p.fallback);
                help += text;
            }
            a.given[i] = cmd->add_option(p.name, a.params[i], help)->type_name("FLOAT|LIST");
            if (std::isnan(p.fallback)) a.given[i]->required();
        }
        if (rate_param(kind) >= 0)
            a.rate_given = cmd->add_option("--rate", a.rate,
                                           std::string("rate, as R takes it: ") + kind.params[rate_param(kind)].name +
                                               " = 1/RATE")
                               ->type_name("FLOAT");
        cmd->add_flag("--bitexact", a.bitexact, "the library's own exp and log (same bits on every platform)");
        cmd->add_flag("--full-mantissa", a.full_mantissa, "53-bit instead of 52-bit uniform doubles");
        add_output_options(cmd, a.out);
        add_generator_options(cmd, a.gen, false);
        cmd->footer(per_value_help);
        cmd->callback([k]() { run(kinds[k], args[k]); });
    }
}
