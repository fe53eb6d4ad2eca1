// tessary bench: the library's own throughput table. Every engine's refill
// rate in words per nanosecond (one 144-word buffer, in cache) and its raw
// words into an array, then every sampler's nanoseconds per value, all on
// the same cases as the Google Benchmark binary (bench/cases.h). Each figure
// is the median time per call over repeated calls filling --min-time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "../bench/cases.h"
#include "common.h"

namespace {

struct bench_options {
    std::string size = "1000000";
    std::string min_time = "0.1";
    std::string filter;
    std::string format = "text";
};

using clock_type = std::chrono::steady_clock;

// Median seconds per call of f, called at least 3 times and until min_time
// seconds have passed (after one warm-up call).
template <class F>
double median_seconds(F f, double min_time) {
    f();
    std::vector<double> t;
    double total = 0;
    while (t.size() < 3 || (total < min_time && t.size() < 100000)) {
        auto a = clock_type::now();
        f();
        double s = std::chrono::duration<double>(clock_type::now() - a).count();
        t.push_back(s);
        total += s;
    }
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return t[t.size() / 2];
}

// Progress on standard error, one line rewritten in place, only when
// standard error is a terminal (a redirected log gets no control codes).
struct progress_line {
    bool on = isatty(STDERR_FILENO) != 0;
    void show(size_t done, size_t total, const std::string &what) const {
        if (on) std::fprintf(stderr, "\r\033[Kbench [%zu/%zu] %s", done + 1, total, what.c_str());
    }
    void clear() const {
        if (on) std::fprintf(stderr, "\r\033[K");
    }
};

void run(const bench_options &o) {
    const uint64_t n64 = parse_u64(o.size, "--size");
    if (n64 == 0 || n64 > (uint64_t(1) << 31)) throw cli_error("--size must be in 1..2^31: '" + o.size + "'");
    const size_t n = static_cast<size_t>(n64);
    const double min_time = parse_double(o.min_time, "--min-time");
    if (!(min_time >= 0 && min_time <= 60)) throw cli_error("--min-time must be in 0..60 seconds: '" + o.min_time + "'");
    if (o.format != "text" && o.format != "csv") throw cli_error("--format must be text or csv: '" + o.format + "'");
    const bool csv = o.format == "csv";
    auto wanted = [&](const std::string &name) { return o.filter.empty() || name.find(o.filter) != std::string::npos; };

    const std::vector<std::string> engines = bench::engine_names();
    std::vector<const bench::fill_case *> cases;
    size_t largest = n * 8;
    for (const bench::fill_case &c : bench::fill_cases())
        if (wanted(c.name)) {
            cases.push_back(&c);
            largest = std::max(largest, bench::bytes_needed(c, n));
        }
    std::vector<std::string> chosen_engines;
    for (const std::string &e : engines)
        if (wanted(e) || wanted("words")) chosen_engines.push_back(e);
    if (cases.empty() && chosen_engines.empty()) throw cli_error("--filter: no benchmark matches '" + o.filter + "'");

    std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[largest]);
    if (!buf) throw cli_error("out of memory for " + std::to_string(largest) + " bytes");
    std::fill(buf.get(), buf.get() + largest, 0);  // touch every page before timing
    const size_t total = chosen_engines.size() + cases.size();
    size_t done = 0;
    progress_line progress;

    if (csv) std::printf("kind,name,n,words_per_ns,ns_per_value\n");
    if (!chosen_engines.empty() && !csv)
        std::printf("%-12s %12s %14s\n", "engine", "words/ns", "ns/word (n)");
    for (const std::string &e : chosen_engines) {
        progress.show(done++, total, "engine " + e);
        rng_ptr rng(bench::seeded(e.c_str()));
        tessary_rng *g = rng.get();
        double refill = median_seconds([g] { g->refill(g->buf, TESSARY_BUFFER_WORDS, g); }, min_time / 2);
        double words = median_seconds([&] { bench::fill_words(buf.get(), n, g); }, min_time / 2);
        double wpns = TESSARY_BUFFER_WORDS / (refill * 1e9), nspw = words * 1e9 / double(n);
        progress.clear();
        if (csv)
            std::printf("engine,%s,%zu,%.4f,%.4f\n", e.c_str(), n, wpns, nspw);
        else
            std::printf("%-12s %12.3f %14.3f\n", e.c_str(), wpns, nspw);
        std::fflush(stdout);
    }
    if (!cases.empty() && !csv)
        std::printf("%s%-18s %-36s %12s\n", chosen_engines.empty() ? "" : "\n", "sampler", "values", "ns/value");
    for (const bench::fill_case *c : cases) {
        progress.show(done++, total, c->name);
        rng_ptr rng(bench::seeded(nullptr));
        tessary_rng *g = rng.get();
        double s = median_seconds([&] { c->fill(buf.get(), n, g); }, min_time);
        double ns = s * 1e9 / double(bench::values_per_call(*c, n));
        progress.clear();
        std::string what = c->fixed ? c->label : std::string(c->label) + ", n = " + std::to_string(n);
        if (csv)
            std::printf("sampler,%s,%zu,,%.4f\n", c->name, c->fixed ? c->fixed : n, ns);
        else
            std::printf("%-18s %-36s %12.3f\n", c->name, what.c_str(), ns);
        std::fflush(stdout);
    }
    progress.clear();
}

}  // namespace

void register_bench(CLI::App &app) {
    static bench_options o;
    auto *cmd = app.add_subcommand("bench", "throughput table: engine words per ns and sampler ns per value");
    cmd->add_option("-n,--size", o.size, "values per call (default 1000000)")->type_name("INT");
    cmd->add_option("--min-time", o.min_time, "seconds of repeated calls per figure (default 0.1)")->type_name("FLOAT");
    cmd->add_option("--filter", o.filter, "only the engines and samplers whose name contains this text")->type_name("PATTERN");
    cmd->add_option("--format", o.format, "text (default) or csv")->type_name("FORMAT");
    cmd->callback([]() { run(o); });
}
