// tessary draw mvn N --sigma S [--mu M]: multivariate normal draws. The
// whole request is one library call, so the output equals what a program
// gets from the same call. Unlike the library function, which factorises
// whatever lower triangle it is given, the tool refuses a Sigma that is
// not a covariance matrix, as a careful user's tool would.
#include <cmath>
#include <cstdio>
#include <vector>

#include "common.h"
#include "output.h"

extern "C" void dsyev_(const char *jobz, const char *uplo, const int *n, double *a, const int *lda, double *w,
                       double *work, const int *lwork, int *info, size_t jobz_len, size_t uplo_len);

namespace {

// A Sigma file is read up to this size (a 4000 x 4000 matrix written with
// 17 digits fits); anything longer, /dev/zero say, is refused.
constexpr size_t max_matrix_bytes = size_t(1) << 28;

// A matrix: rows separated by ';' or new lines (blank lines skipped),
// entries by ',' or blanks, as the lists of the other kinds.
std::vector<std::vector<double>> parse_matrix(const std::string &text, const std::string &what) {
    std::vector<std::vector<double>> rows;
    size_t start = 0;
    for (;;) {
        size_t semicolon = text.find(';', start);
        const std::string part = text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        if (part.find_first_not_of(" \t\r\n") == std::string::npos && (semicolon != std::string::npos || start > 0))
            throw cli_error(what + " has an empty row: '" + text + "'");
        size_t line_start = 0;
        for (;;) {
            size_t nl = part.find('\n', line_start);
            const std::string line = part.substr(line_start, nl == std::string::npos ? std::string::npos : nl - line_start);
            if (line.find_first_not_of(" \t\r") != std::string::npos) rows.push_back(parse_double_list(line, what));
            if (nl == std::string::npos) break;
            line_start = nl + 1;
        }
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
    return rows;
}

// The text of --sigma: the file it names if there is one, else itself.
std::string matrix_text(const std::string &arg) {
    std::FILE *f = std::fopen(arg.c_str(), "rb");
    if (!f) return arg;
    std::string text;
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (text.size() + got > max_matrix_bytes) {
            std::fclose(f);
            throw cli_error("--sigma file too large (over 256 MiB): '" + arg + "'");
        }
        text.append(buf, got);
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw cli_error("--sigma: cannot read file '" + arg + "'");
    return text;
}

std::string entry(size_t i, size_t j) { return "(" + std::to_string(i + 1) + "," + std::to_string(j + 1) + ")"; }

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// Sigma (column-major, d x d) must be a covariance matrix: finite,
// symmetric to a relative 1.5e-8 (R's all.equal tolerance), and positive
// semidefinite: no eigenvalue below -1e-6 times the largest in magnitude.
void check_covariance(const std::vector<double> &sigma, size_t d) {
    double largest = 0;
    for (size_t j = 0; j < d; j++)
        for (size_t i = 0; i < d; i++) {
            double v = sigma[i + j * d];
            if (!std::isfinite(v)) throw cli_error("--sigma must be finite: entry " + entry(i, j) + " is " + number(v));
            largest = std::fmax(largest, std::fabs(v));
        }
    const double sym_tol = 1.4901161193847656e-08 * largest;
    for (size_t j = 0; j < d; j++)
        for (size_t i = j + 1; i < d; i++)
            if (std::fabs(sigma[i + j * d] - sigma[j + i * d]) > sym_tol)
                throw cli_error("--sigma must be symmetric: entries " + entry(i, j) + " and " + entry(j, i) + " differ");
    if (largest == 0) return;
    std::vector<double> a(sigma), w(d);
    const int n = static_cast<int>(d);
    int lwork = -1, info = 0;
    double query = 0;
    dsyev_("N", "L", &n, a.data(), &n, w.data(), &query, &lwork, &info, 1, 1);
    lwork = static_cast<int>(query);
    std::vector<double> work(static_cast<size_t>(lwork > 1 ? lwork : 1));
    dsyev_("N", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
    if (info != 0) throw cli_error("--sigma: the eigenvalues could not be computed");
    // Ascending order: w[0] is the smallest.
    const double top = std::fmax(std::fabs(w[0]), std::fabs(w[d - 1]));
    if (w[0] < -1e-6 * top)
        throw cli_error("--sigma must be positive semidefinite: it has the eigenvalue " + number(w[0]) +
                        " (largest " + number(w[d - 1]) + ")");
}

struct mvn_args {
    generator_options gen;
    output_options out;
    std::string count, sigma, mu, layout = "N";
    CLI::Option *mu_given = nullptr;
};

void run_mvn(const mvn_args &a) {
    uint64_t n = parse_u64(a.count, "count");
    std::vector<std::vector<double>> rows = parse_matrix(matrix_text(a.sigma), "--sigma");
    size_t d = rows.size();
    if (d == 0) throw cli_error("--sigma is empty");
    if (d > 46340) throw cli_error("--sigma is too large");
    for (const auto &r : rows)
        if (r.size() != d)
            throw cli_error("--sigma must be square: " + std::to_string(d) + " rows, a row of " +
                            std::to_string(r.size()));
    std::vector<double> sigma(d * d);
    for (size_t i = 0; i < d; i++)
        for (size_t j = 0; j < d; j++) sigma[i + j * d] = rows[i][j];
    check_covariance(sigma, d);
    std::vector<double> mu;
    if (a.mu_given->count()) {
        mu = parse_double_list(a.mu, "--mu");
        if (mu.size() != d) throw cli_error("--mu must have " + std::to_string(d) + " comma-separated entries, as --sigma has rows");
    }
    if (a.layout != "N" && a.layout != "T") throw cli_error("--layout must be N or T: '" + a.layout + "'");
    const bool t = a.layout == "T";
    if (!t && n > uint64_t(INT32_MAX)) throw cli_error("count too large for --layout N: " + a.count);
    std::vector<double> x = allocate_values<double>(n, d, a.count);
    int ld = t ? int(d) : int(n == 0 ? 1 : n);
    rng_ptr rng = make_generator(a.gen);
    std::string header;
    for (size_t j = 0; j < d; j++) header += (j ? ",x" : "x") + std::to_string(j + 1);
    value_writer out(a.out, n, header);
    out.note_drawing();
    check(tessary_mvn(a.layout.c_str(), mu.empty() ? nullptr : mu.data(), sigma.data(), int(d), size_t(n),
                      x.data(), ld, nullptr, rng.get()),
          rng.get(), "draw mvn");
    // Draw i, component j: x[j + i d] in layout T, x[i + j n] in layout N.
    if (t)
        out.write_rows(x.data(), size_t(n), d, d, 1);
    else
        out.write_rows(x.data(), size_t(n), d, 1, size_t(n));
    out.finish();
    finish_generator(a.gen, rng.get());
}

}  // namespace

void register_draw_mvn(CLI::App &draw) {
    static mvn_args m;
    auto *cmd = draw.add_subcommand("mvn", "N multivariate normal draws, one per line, components separated by blanks");
    cmd->add_option("N", m.count, "count")->required()->type_name("INT");
    cmd->add_option("--sigma", m.sigma,
                    "covariance: a file (rows on lines, entries separated by commas or blanks) or "
                    "inline rows 'a,b;c,d'; must be finite, symmetric and positive semidefinite")
        ->required()
        ->type_name("FILE|MATRIX");
    m.mu_given = cmd->add_option("--mu", m.mu, "mean vector 'a,b,...' (default zero)")->type_name("FLOAT,...");
    cmd->add_option("--layout", m.layout,
                    "N: the normals fill component by component, T: draw by draw (default N)")
        ->type_name("N|T");
    add_output_options(cmd, m.out);
    add_generator_options(cmd, m.gen, false);
    cmd->callback([]() { run_mvn(m); });
}
