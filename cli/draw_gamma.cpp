// tessary draw gamma|chi2|beta|t|f|mvn: the gamma family and the
// multivariate normal. Each request is one library call over all N values,
// so the output equals what a program gets from the same call.
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <vector>

#include "common.h"
#include "output.h"

namespace {

struct family_kind {
    const char *name;
    const char *help;
    // The size of this list also fixes how many strings family_args::params gets at registration.
    std::vector<const char *> params;  // names of the positional parameters
    // Counts from the front, so optional parameters have to come last: gamma has 1 of 2, which
    // leaves SCALE optional.
    int required;                      // how many of them must be given
};

struct family_args {
    generator_options gen;
    output_options out;
    std::string count;
    std::vector<std::string> params;
    bool bitexact = false;
    bool full_mantissa = false;
};

// Returns room for n values of per_value doubles each; per_value must not be 0, as it is a
// divisor.
std::vector<double> allocate(uint64_t n, size_t per_value) {
    try {
        // Divides instead of multiplying so that the test itself cannot overflow. With a 64-bit
        // size_t and per_value 2 the limit is 2^60 - 1; at n = 2^60 the byte count would be 2^64
        // and wrap to 0.
        if (n > SIZE_MAX / sizeof(double) / per_value) throw std::bad_alloc();
        // An empty request still gets one element, so data() points at real storage. Callers
        // therefore pass n on to the writer, not x.size().
        return std::vector<double>(n * per_value == 0 ? 1 : size_t(n * per_value));
    } catch (const std::bad_alloc &) {
        throw cli_error("count too large: " + std::to_string(n));
    }
}

// Makes the generator and applies the two arithmetic switches before anything is drawn from it.
rng_ptr generator_for(const family_args &a) {
    rng_ptr rng = make_generator(a.gen);
    tessary_bitexact(rng.get(), a.bitexact);
    tessary_full_mantissa(rng.get(), a.full_mantissa);
    return rng;
}

void run_family(const std::string &kind, const family_args &a) {
    uint64_t n = parse_u64(a.count, "count");
    std::vector<double> p;
    // An optional parameter left out is still present as an empty string and is skipped here, so
    // p.size() tells how many were given. 'gamma 3 2' has params {"2", ""} and p {2}, and the
    // scale falls back to 1.0 below.
    for (const std::string &s : a.params)
        if (!s.empty()) p.push_back(parse_double(s, "parameter"));
    std::vector<double> x = allocate(n, 1);
    rng_ptr rng = generator_for(a);
    tessary_rng *g = rng.get();
    value_writer out(a.out, n, "value");
    out.note_drawing();
    bool ok;
    // Dispatch is by the subcommand's name, and the last branch takes whatever is not matched
    // before it. A new row in the table of kinds needs its own branch here, or it would be drawn
    // as f.
    if (kind == "gamma")
        ok = tessary_gamma(x.data(), n, p[0], p.size() > 1 ? p[1] : 1.0, g);
    else if (kind == "chi2")
        ok = tessary_chi2(x.data(), n, p[0], g);
    else if (kind == "beta")
        ok = tessary_beta(x.data(), n, p[0], p[1], g);
    else if (kind == "t")
        ok = tessary_t(x.data(), n, p[0], g);
    else
        ok = tessary_f(x.data(), n, p[0], p[1], g);
    check(ok, g, ("tessary " + kind + " failed").c_str());
    out.write(x.data(), size_t(n));
    out.finish();
}

// A matrix: rows separated by ';' or new lines, entries by ',' or blanks.
std::vector<std::vector<double>> parse_matrix(const std::string &text, const char *what) {
    // Semicolons become line ends first, so inline text and file text go through the same loop:
    // "1,0.5;0.5,2" gives the rows {1, 0.5} and {0.5, 2}. Row lengths are not compared here;
    // run_mvn does that.
    std::vector<std::vector<double>> rows;
    std::string norm = text;
    for (char &c : norm)
        if (c == ';') c = '\n';
    std::istringstream lines(norm);
    std::string line;
    while (std::getline(lines, line)) {
        for (char &c : line)
            if (c == ',' || c == '\t' || c == '\r') c = ' ';
        std::istringstream items(line);
        std::vector<double> row;
        std::string item;
        while (items >> item) row.push_back(parse_double(item, what));
        // Blank lines and a trailing ';' add no row, so they do not count towards the dimension.
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// The argument is tried as a file name first, so a file that happens to bear the name of an inline
// matrix wins. A path that cannot be opened goes on to parse_matrix as matrix text.
std::string matrix_text(const std::string &arg) {
    std::ifstream f(arg);
    if (!f) return arg;  // not a readable file: the matrix itself
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct mvn_args {
    generator_options gen;
    output_options out;
    // The initial "N" stays in place when --layout is not given.
    std::string count, sigma, mu, layout = "N";
};

void run_mvn(const mvn_args &a) {
    uint64_t n = parse_u64(a.count, "count");
    std::vector<std::vector<double>> rows = parse_matrix(matrix_text(a.sigma), "Sigma entry");
    size_t d = rows.size();
    if (d == 0) throw cli_error("Sigma is empty");
    // 46340 is the largest d whose square fits a signed 32-bit integer: 46340^2 = 2147395600,
    // while 46341^2 = 2147488281 is over 2147483647.
    if (d > 46340) throw cli_error("Sigma is too large");
    for (const auto &r : rows)
        if (r.size() != d) throw cli_error("Sigma must be square: " + std::to_string(d) + " rows, a row of " +
                                           std::to_string(r.size()));
    std::vector<double> sigma(d * d);
    // Stored by columns: the entry in row i, column j goes to i + j d. For d = 2 the
    // lower-triangle entry rows[1][0] lands in sigma[1].
    for (size_t i = 0; i < d; i++)
        for (size_t j = 0; j < d; j++) sigma[i + j * d] = rows[i][j];
    std::vector<double> mu;
    if (!a.mu.empty()) {
        auto m = parse_matrix(a.mu, "mu entry");
        // The mean has to be a single row: "1,2" fits d = 2, but "1;2" parses as two rows and is
        // refused.
        if (m.size() != 1 || m[0].size() != d)
            throw cli_error("mu must have " + std::to_string(d) + " comma-separated entries");
        mu = m[0];
    }
    if (a.layout != "N" && a.layout != "T") throw cli_error("layout must be N or T: '" + a.layout + "'");
    const bool t = a.layout == "T";
    // In layout N the leading dimension is n itself and is passed as an int, so n is limited
    // before the cast below. In layout T it is d, already limited above.
    if (!t && n > uint64_t(INT32_MAX)) throw cli_error("count too large for layout N: " + a.count);
    std::vector<double> x = allocate(n, d);
    // Distance between neighbouring columns of x: d when each draw is a column, n when each
    // component is. It is kept at 1 or more for n = 0.
    int ld = t ? int(d) : int(n == 0 ? 1 : n);
    rng_ptr rng = make_generator(a.gen);
    std::string header;
    // Column names counted from 1: d = 3 gives "x1,x2,x3".
    for (size_t j = 0; j < d; j++) header += (j ? ",x" : "x") + std::to_string(j + 1);
    value_writer out(a.out, n, header);
    out.note_drawing();
    check(tessary_mvn(a.layout.c_str(), mu.empty() ? nullptr : mu.data(), sigma.data(), int(d), size_t(n),
                      x.data(), ld, nullptr, rng.get()),
          rng.get(), "tessary mvn failed");
    // Draw i, component j: x[j + i d] in layout T, x[i + j n] in layout N.
    if (t)
        out.write_rows(x.data(), size_t(n), d, d, 1);
    else
        out.write_rows(x.data(), size_t(n), d, 1, size_t(n));
    out.finish();
}

}  // namespace

void register_draw_gamma(CLI::App &draw) {
    static const family_kind kinds[] = {
        {"gamma", "N gamma variates of shape SHAPE and scale SCALE (default 1)", {"SHAPE", "SCALE"}, 1},
        {"chi2", "N chi-square variates with DF degrees of freedom", {"DF"}, 1},
        {"beta", "N beta variates with shapes A and B", {"A", "B"}, 2},
        {"t", "N Student t variates with DF degrees of freedom", {"DF"}, 1},
        {"f", "N F variates with D1 and D2 degrees of freedom", {"D1", "D2"}, 2},
    };
    // One slot for each row of kinds, and the loop below repeats the 5; the three have to change
    // together.
    static family_args args[5];
    for (int k = 0; k < 5; k++) {
        const family_kind &fk = kinds[k];
        family_args &a = args[k];
        // Sized before the options are added, because CLI11 keeps references to the single
        // strings. A later resize could move them and leave those references dangling.
        a.params.resize(fk.params.size());
        auto *cmd = draw.add_subcommand(fk.name, fk.help);
        cmd->add_option("N", a.count, "count")->required();
        for (size_t i = 0; i < fk.params.size(); i++) {
            auto *opt = cmd->add_option(fk.params[i], a.params[i], "parameter");
            if (int(i) < fk.required) opt->required();
        }
        cmd->add_flag("--bitexact", a.bitexact, "the library's own exp and log (same bits on every platform)");
        cmd->add_flag("--full-mantissa", a.full_mantissa, "53-bit instead of 52-bit uniforms");
        add_output_options(cmd, a.out);
        add_generator_options(cmd, a.gen, false);
        std::string name = fk.name;
        // The name is copied into the callback, while a is captured by reference, which holds
        // because args is static.
        cmd->callback([name, &a]() { run_family(name, a); });
    }

    // Static for the same reason as args; the callback can then use it without a capture.
    static mvn_args m;
    auto *cmd = draw.add_subcommand("mvn", "N multivariate normal draws, one per line, components separated by blanks");
    cmd->add_option("N", m.count, "count")->required();
    cmd->add_option("--sigma", m.sigma,
                    "covariance: a file (rows on lines, entries separated by commas or blanks) or "
                    "inline rows 'a,b;c,d'; only the lower triangle is used")
        ->required();
    cmd->add_option("--mu", m.mu, "mean vector 'a,b,...' (default zero)");
    cmd->add_option("--layout", m.layout,
                    "N: the normals fill component by component, T: draw by draw (default N)");
    add_output_options(cmd, m.out);
    add_generator_options(cmd, m.gen, false);
    cmd->callback([]() { run_mvn(m); });
}
