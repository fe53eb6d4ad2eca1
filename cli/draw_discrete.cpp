// tessary draw pois|binom|geom|nbinom|hyper|multinom|dirichlet|choice: the
// discrete samplers and weighted sampling, with R's names and argument
// order. Counts are printed one per line, the vectors of multinom and
// dirichlet one draw per line as mvn's are (text: blanks between the
// components; csv: a column x1, x2, ... each; binary: 64-bit integers, or
// doubles, draw after draw).
//
// All N values come from one library call: the fixed-parameter samplers
// choose their method by the number of values asked for, so chunks would
// give other values than a program asking for N at once.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <vector>

#include "common.h"
#include "output.h"

namespace {

// Everything the command line gives for one kind. CLI11 writes into these members while parsing,
// and the kind's callback reads them afterwards. The numbers stay as text until then, so that the
// strict parsers can refuse them with the tool's own messages, which quote what the user typed.
// The kinds share this one struct, and each uses just the members it binds: a, b and c are its
// parameters in the order of the command line.
struct discrete_args {
    generator_options gen;
    output_options out;
    std::string count, a, b, c;
    std::string mu, weights, weights_file;
    bool replace = false, bitexact = false, full_mantissa = false;
    // Kept so that a callback can ask count() whether the argument appeared at all, which lets it
    // enforce 'one of these two' rules that CLI11 is not told about.
    CLI::Option *b_given = nullptr, *weights_given = nullptr, *weights_file_given = nullptr;
};

// Starts a kind. N is added here, ahead of the kind's own parameters, because positionals are
// filled in the order they were added. CLI11 keeps a reference to a.count, so a must outlive the
// parse.
CLI::App *add_kind(CLI::App &draw, const char *name, const char *help, discrete_args &a) {
    auto *cmd = draw.add_subcommand(name, help);
    cmd->add_option("N", a.count, "count")->required()->type_name("INT");
    return cmd;
}

// Ends a kind with the options that all of them share. The false makes a seed optional: without
// one the generator starts from operating-system entropy.
void finish_kind(CLI::App *cmd, discrete_args &a) {
    add_output_options(cmd, a.out);
    add_generator_options(cmd, a.gen, false);
}

// A list of weights or shapes: numbers separated by commas (in a file,
// also by blanks and lines), at most 2^31 - 1 of them.
std::vector<double> parse_list(const std::string &text, const std::string &what, bool lines = false) {
    // The size limit comes from the callers, which cast the number of entries to int32_t for the
    // library; a longer list would change its length in that cast.
    std::vector<double> out = parse_double_list(text, what, lines);
    if (out.size() > size_t(INT32_MAX)) throw cli_error("too many entries in " + what);
    return out;
}

// The largest mean accepted for a single parameter; it leaves a factor of 8 below the int64_t
// limit of 2^63 for counts that fall above their mean.
constexpr double two_to_60 = 0x1p60;
// Up to 2^53 a double holds every whole number exactly, which matters because whole_param also
// keeps its numbers as doubles.
constexpr int64_t two_to_53 = int64_t(1) << 53;

// Weights must be finite, >= 0 and not all 0; returns how many are above 0.
size_t check_weights(const std::vector<double> &w, const std::string &what) {
    // Counts the usable entries while validating: 0,2,0.5 gives 2. The multinom callback needs
    // only the validation, choice also needs the number.
    size_t above = 0;
    for (double v : w) {
        // Written as a negated condition so that NaN, for which v >= 0 is false, is refused along
        // with negative and infinite entries.
        if (!(v >= 0 && std::isfinite(v))) throw cli_error("every entry of " + what + " must be finite and >= 0");
        above += v > 0;
    }
    if (above == 0) throw cli_error(what + " must not be all 0");
    return above;
}

// The csv header of a vector of k components: x1,x2,...,xk.
std::string column_names(size_t k) {
    std::string header;
    // Numbering starts at 1 and only the first name goes without a comma: k = 3 gives x1,x2,x3.
    for (size_t j = 0; j < k; j++) header += (j ? ",x" : "x") + std::to_string(j + 1);
    return header;
}

// Draws n counts with one library call and writes them.
template <class Draw>
void counts(const discrete_args &a, uint64_t n, const char *fallback, Draw draw) {
    // The shared path of the kinds that give one count per value. Callers have checked their
    // single parameters by now, so bad ones are refused before a generator is made. draw is called
    // once, with the buffer, its length and the generator, and returns false on refusal. It runs
    // before this function returns, so callers may capture their locals by reference.
    rng_ptr rng = make_generator(a.gen);
    std::vector<int64_t> x = allocate_values<int64_t>(n, 1, a.count);
    value_writer out(a.out, n, "value");
    out.set_na_counts(true);
    out.note_drawing();
    // A refusal throws here, before the first write, so no counts from a failed call reach the
    // output.
    check(draw(x.data(), static_cast<size_t>(n), rng.get()), rng.get(), fallback);
    // The writer takes long long: the same values, in chunks.
    std::vector<long long> chunk(size_t(1) << 16);
    // With n = 150000 this writes 65536, 65536 and then 18928 values. With n = 0 the loop is
    // skipped, and the one spare element of x is not printed.
    for (uint64_t done = 0; done < n;) {
        // The minimum is taken in 64 bits and only then narrowed, so the cast cannot lose
        // anything: the result is at most the chunk size.
        const size_t len = static_cast<size_t>(n - done < chunk.size() ? n - done : chunk.size());
        for (size_t i = 0; i < len; i++) chunk[i] = x[done + i];
        out.write(chunk.data(), len);
        done += len;
    }
    // The output is finished before the state image is written, so an exception while finishing
    // the values leaves the image step undone.
    out.finish();
    finish_generator(a.gen, rng.get());
}

// A whole-number parameter: one, read by parse_i64 and checked by the
// caller, or a list of numbers (entries checked by the library).
struct whole_param {
    // one is filled only for a plain number, values in both cases. Code that only asks for the
    // number of entries or passes arrays can therefore use values without looking at listed.
    int64_t one = 0;
    std::vector<double> values;
    bool listed = false;
};
// A plain number goes through parse_i64, so it is read as an integer and not by way of a double.
// Storing it as a one-entry array too lets it be combined with another parameter that is a list.
whole_param parse_whole(const std::string &text, const char *what) {
    whole_param w;
    w.listed = is_param_list(text);
    if (w.listed) {
        w.values = parse_param(text, what);
    } else {
        w.one = parse_i64(text, what);
        w.values = {static_cast<double>(w.one)};
    }
    return w;
}

// A listed parameter of one entry is checked as one number: the whole
// number it is, or a refusal with message.
int64_t whole_one(const whole_param &w, const std::string &text, const char *what) {
    // Call this only when values has one entry, as the callers check: a longer list would be
    // judged by its first entry alone.
    if (!w.listed) return w.one;
    const double v = w.values[0];
    // A file holding just 5 gives 5, while 2.5 is refused. NaN fails the comparison with its floor
    // and infinity fails the size limit, which also keeps the cast below within the range of
    // int64_t.
    if (!(v == std::floor(v) && std::fabs(v) <= 0x1p62))
        throw cli_error(std::string(what) + " must be a whole number: '" + text + "'");
    return static_cast<int64_t>(v);
}

// One object per kind, at namespace scope, because CLI11 holds references into them and the
// callbacks, which capture nothing, read them after register_draw_discrete has returned.
discrete_args pois, binom, geom, nbinom, hyper, multinom, dirichlet, choice;

}  // namespace

// Each block below adds a kind, binds its parameters in positional order, appends the shared
// options and sets a callback. CLI11 runs the callback of the chosen kind once the line is parsed.
// The callbacks parse, check single parameters, and only then create a generator and draw; the
// pointer c is reused from block to block, so it must not be captured.
void register_draw_discrete(CLI::App &draw) {
    auto *c = add_kind(draw, "pois", "N Poisson counts of mean LAMBDA", pois);
    c->add_option("LAMBDA", pois.a, "mean, 0 <= LAMBDA <= 2^60")->required()->type_name("REAL|LIST");
    finish_kind(c, pois);
    c->footer(per_value_help);
    c->callback([]() {
        const uint64_t n = parse_u64(pois.count, "count");
        const std::vector<double> lambda = parse_param(pois.a, "LAMBDA");
        // Only a single mean is checked here; the entries of a longer list are left to the
        // library. The negated form also refuses NaN.
        if (lambda.size() == 1 && !(lambda[0] >= 0 && lambda[0] <= two_to_60))
            throw cli_error("LAMBDA must be a number in [0, 2^60]: '" + pois.a + "'");
        // The choice goes by the number of entries and not by the notation, so a file with one
        // mean takes the same library call, and gives the same counts, as that mean typed
        // directly.
        if (lambda.size() == 1)
            return counts(pois, n, "draw pois", [&](int64_t *x, size_t len, tessary_rng *g) {
                return tessary_poisson(x, len, lambda[0], g);
            });
        counts(pois, n, "draw pois", [&](int64_t *x, size_t len, tessary_rng *g) {
            // For N = 3 and the means 1,10 the counts are drawn with means 1, 10 and 1.
            return tessary_poisson_v(x, len, lambda.data(), lambda.size(), nullptr, g);
        });
    });

    c = add_kind(draw, "binom", "N binomial counts: successes in SIZE trials of probability PROB", binom);
    c->add_option("SIZE", binom.a, "trials, 0..2^53")->required()->type_name("INT|LIST");
    c->add_option("PROB", binom.b, "success probability")->required()->type_name("REAL|LIST");
    finish_kind(c, binom);
    c->footer(per_value_help);
    c->callback([]() {
        const uint64_t n = parse_u64(binom.count, "count");
        const whole_param size = parse_whole(binom.a, "SIZE");
        const std::vector<double> p = parse_param(binom.b, "PROB");
        // Checked whenever SIZE is a single number, even if PROB is a list, since the user then
        // still gets a message quoting the text of SIZE.
        if (size.values.size() == 1) {
            const int64_t s = whole_one(size, binom.a, "SIZE");
            if (s < 0 || s > two_to_53) throw cli_error("SIZE must lie in [0, 2^53]: '" + binom.a + "'");
        }
        if (p.size() == 1 && !(p[0] >= 0 && p[0] <= 1))
            throw cli_error("PROB must be a number in [0, 1]: '" + binom.b + "'");
        // The fixed-parameter call needs both to be single. As soon as one is a list, the other is
        // passed as an array of one entry and recycled.
        if (size.values.size() == 1 && p.size() == 1) {
            const int64_t s = whole_one(size, binom.a, "SIZE");
            return counts(binom, n, "draw binom", [&](int64_t *x, size_t len, tessary_rng *g) {
                return tessary_binomial(x, len, s, p[0], g);
            });
        }
        counts(binom, n, "draw binom", [&](int64_t *x, size_t len, tessary_rng *g) {
            return tessary_binomial_v(x, len, size.values.data(), size.values.size(), p.data(), p.size(), nullptr,
                                      g);
        });
    });

    c = add_kind(draw, "geom", "N geometric counts: failures before the first success (R's rgeom)", geom);
    c->add_option("PROB", geom.a, "success probability, 2^-57..1")->required()->type_name("REAL|LIST");
    finish_kind(c, geom);
    c->footer(per_value_help);
    c->callback([]() {
        const uint64_t n = parse_u64(geom.count, "count");
        const std::vector<double> p = parse_param(geom.a, "PROB");
        if (p.size() == 1) {
            // The lower limit bounds the mean (1 - PROB) / PROB, which is just under 2^57 at PROB
            // = 2^-57. Zero, where the first success would never come, is excluded too.
            if (!(p[0] >= 0x1p-57 && p[0] <= 1))
                throw cli_error("PROB must be a number in [2^-57, 1]: '" + geom.a + "'");
            return counts(geom, n, "draw geom",
                          [&](int64_t *x, size_t len, tessary_rng *g) { return tessary_geometric(x, len, p[0], g); });
        }
        counts(geom, n, "draw geom", [&](int64_t *x, size_t len, tessary_rng *g) {
            return tessary_geometric_v(x, len, p.data(), p.size(), nullptr, g);
        });
    });

    c = add_kind(draw, "nbinom", "N negative binomial counts: failures before the SIZE-th success", nbinom);
    c->add_option("SIZE", nbinom.a, "target successes (real, > 0)")->required()->type_name("REAL|LIST");
    // Not marked as required, because --mu can stand in for it; the callback enforces that one of
    // them is given.
    nbinom.b_given = c->add_option("PROB", nbinom.b, "success probability (or give --mu)")->type_name("REAL|LIST");
    c->add_option("--mu", nbinom.mu, "the mean instead of PROB")->type_name("REAL|LIST");
    finish_kind(c, nbinom);
    c->footer(per_value_help);
    c->callback([]() {
        const uint64_t n = parse_u64(nbinom.count, "count");
        const std::vector<double> size = parse_param(nbinom.a, "SIZE");
        const bool by_mean = !nbinom.mu.empty();
        // Equal truth values mean both or neither, and either case is refused.
        if (by_mean == (nbinom.b_given->count() > 0)) throw cli_error("nbinom takes PROB or --mu, one of them");
        const std::vector<double> v = by_mean ? parse_param(nbinom.mu, "--mu") : parse_param(nbinom.b, "PROB");
        if (size.size() == 1 && !(size[0] > 0 && std::isfinite(size[0])))
            throw cli_error("SIZE must be a positive finite number: '" + nbinom.a + "'");
        // A mean of 0 is allowed here, while PROB = 0 is not allowed below, since the mean
        // computed from PROB divides by it.
        if (v.size() == 1 && by_mean && !(v[0] >= 0 && v[0] <= two_to_60))
            throw cli_error("--mu must be a number in [0, 2^60]: '" + nbinom.mu + "'");
        if (v.size() == 1 && !by_mean && !(v[0] > 0 && v[0] <= 1))
            throw cli_error("PROB must be a number in (0, 1]: '" + nbinom.b + "'");
        if (size.size() == 1 && v.size() == 1) {
            // SIZE 3 and PROB 0.25 have the mean 3 * 0.75 / 0.25 = 9. A quotient that overflows to
            // infinity fails the comparison as well. With --mu the limit was already applied to
            // the mean itself.
            if (!by_mean && !(size[0] * (1.0 - v[0]) / v[0] <= two_to_60))
                throw cli_error("the mean SIZE (1 - PROB) / PROB must be at most 2^60: '" + nbinom.a + "' and '" +
                                nbinom.b + "'");
            return counts(nbinom, n, "draw nbinom", [&](int64_t *x, size_t len, tessary_rng *g) {
                return by_mean ? tessary_nbinom_mu(x, len, size[0], v[0], g) : tessary_nbinom(x, len, size[0], v[0], g);
            });
        }
        counts(nbinom, n, "draw nbinom", [&](int64_t *x, size_t len, tessary_rng *g) {
            // Both functions take the same arguments in the same order, so only the function is
            // chosen; v holds means or probabilities accordingly.
            return (by_mean ? tessary_nbinom_mu_v : tessary_nbinom_v)(x, len, size.data(), size.size(), v.data(),
                                                                      v.size(), nullptr, g);
        });
    });

    c = add_kind(draw, "hyper", "N hypergeometric counts: white balls among K drawn from M white and NB black",
                 hyper);
    c->add_option("M", hyper.a, "white balls")->required()->type_name("INT|LIST");
    c->add_option("NB", hyper.b, "black balls")->required()->type_name("INT|LIST");
    c->add_option("K", hyper.c, "balls drawn")->required()->type_name("INT|LIST");
    finish_kind(c, hyper);
    c->footer(per_value_help);
    c->callback([]() {
        const uint64_t n = parse_u64(hyper.count, "count");
        const whole_param wm = parse_whole(hyper.a, "M"), wnb = parse_whole(hyper.b, "NB"),
                          wk = parse_whole(hyper.c, "K");
        const bool one_m = wm.values.size() == 1, one_nb = wnb.values.size() == 1, one_k = wk.values.size() == 1;
        // A listed parameter gets the placeholder 0, which passes the sign checks below. It never
        // reaches the library, as m, nb and k are used for drawing only when all three are single.
        const int64_t m = one_m ? whole_one(wm, hyper.a, "M") : 0, nb = one_nb ? whole_one(wnb, hyper.b, "NB") : 0,
                      k = one_k ? whole_one(wk, hyper.c, "K") : 0;
        if (m < 0) throw cli_error("M must be >= 0: '" + hyper.a + "'");
        if (nb < 0) throw cli_error("NB must be >= 0: '" + hyper.b + "'");
        if (k < 0) throw cli_error("K must be >= 0: '" + hyper.c + "'");
        if (one_m && one_nb && one_k) {
            // Subtracting instead of adding avoids overflow: m and nb may each be large enough
            // that m + nb does not fit int64_t, while two_to_53 - nb always does once nb >= 0.
            if (m > two_to_53 - nb)
                throw cli_error("M + NB must be at most 2^53: '" + hyper.a + "' and '" + hyper.b + "'");
            // The sum cannot overflow after the check above. M 5 and NB 3 allow K up to 8.
            if (k > m + nb) throw cli_error("K must be at most M + NB: '" + hyper.c + "'");
            return counts(hyper, n, "draw hyper",
                          [&](int64_t *x, size_t len, tessary_rng *g) { return tessary_hyper(x, len, m, nb, k, g); });
        }
        counts(hyper, n, "draw hyper", [&](int64_t *x, size_t len, tessary_rng *g) {
            // The arrays may have different lengths, each recycled on its own; their entries are
            // the doubles that parse_whole stored.
            return tessary_hyper_v(x, len, wm.values.data(), wm.values.size(), wnb.values.data(), wnb.values.size(),
                           wk.values.data(), wk.values.size(), nullptr, g);
        });
    });

    c = add_kind(draw, "multinom", "N multinomial draws of SIZE over the weights P (one draw per line)", multinom);
    c->add_option("SIZE", multinom.a, "objects per draw, 0..2^53")->required()->type_name("INT");
    c->add_option("P", multinom.b, "weights p1,p2,... (normalised by their sum)")->required()->type_name("LIST");
    finish_kind(c, multinom);
    c->callback([]() {
        const uint64_t n = parse_u64(multinom.count, "count");
        const int64_t size = parse_i64(multinom.a, "SIZE");
        const std::vector<double> p = parse_list(multinom.b, "P");
        if (size < 0 || size > two_to_53) throw cli_error("SIZE must lie in [0, 2^53]: '" + multinom.a + "'");
        // Called for its exceptions only; weights of 0 are allowed as long as one is positive, so
        // the count it returns is not needed.
        check_weights(p, "P");
        rng_ptr rng = make_generator(multinom.gen);
        // One row of p.size() counts per draw: N = 2 with three weights needs 6. An overflowing
        // product is refused by the allocation, which the multiplication further down relies on.
        std::vector<int64_t> x = allocate_values<int64_t>(n, p.size(), multinom.count);
        value_writer out(multinom.out, n, column_names(p.size()));
        out.note_drawing();
        check(tessary_multinomial(x.data(), static_cast<size_t>(n), size, p.data(), static_cast<int32_t>(p.size()),
                                  rng.get()),
              rng.get(), "draw multinom");
        // Copied to long long for the writer. The end is computed from n instead of taken from
        // x.end(), because for n = 0 the buffer still has one element that belongs to no draw.
        const std::vector<long long> rows(x.begin(), x.begin() + static_cast<ptrdiff_t>(n * p.size()));
        out.write_rows(rows.data(), static_cast<size_t>(n), p.size());
        out.finish();
        finish_generator(multinom.gen, rng.get());
    });

    c = add_kind(draw, "dirichlet", "N Dirichlet vectors with shapes A (one draw per line)", dirichlet);
    c->add_option("A", dirichlet.a, "shapes a1,a2,... (each > 0)")->required()->type_name("LIST");
    c->add_flag("--bitexact", dirichlet.bitexact, "the library's own exp and log (same bits on every platform)");
    c->add_flag("--full-mantissa", dirichlet.full_mantissa, "53-bit instead of 52-bit uniform doubles");
    finish_kind(c, dirichlet);
    c->callback([]() {
        const uint64_t n = parse_u64(dirichlet.count, "count");
        const std::vector<double> alpha = parse_list(dirichlet.a, "A");
        for (double a : alpha)
            if (!(a > 0 && std::isfinite(a))) throw cli_error("every entry of A must be a positive finite number: '" + dirichlet.a + "'");
        rng_ptr rng = make_generator(dirichlet.gen);
        // Both settings are passed whether or not their flag was given, and before the draw, since
        // they concern how its doubles are computed.
        check(tessary_bitexact(rng.get(), dirichlet.bitexact), rng.get(), "--bitexact");
        check(tessary_full_mantissa(rng.get(), dirichlet.full_mantissa), rng.get(), "--full-mantissa");
        std::vector<double> x = allocate_values<double>(n, alpha.size(), dirichlet.count);
        value_writer out(dirichlet.out, n, column_names(alpha.size()));
        out.note_drawing();
        check(tessary_dirichlet(x.data(), static_cast<size_t>(n), alpha.data(), static_cast<int32_t>(alpha.size()),
                                rng.get()),
              rng.get(), "draw dirichlet");
        // The components are already doubles, so the rows go out from the drawing buffer without
        // the copy that multinom makes.
        out.write_rows(x.data(), static_cast<size_t>(n), alpha.size(), alpha.size(), 1);
        out.finish();
        finish_generator(dirichlet.gen, rng.get());
    });

    c = add_kind(draw, "choice", "N indices of 0..K-1 drawn by K weights, without replacement unless --replace",
                 choice);
    choice.weights_given =
        c->add_option("-w,--weights", choice.weights, "weights w1,w2,... (finite, >= 0)")->type_name("LIST");
    choice.weights_file_given =
        c->add_option("--weights-file", choice.weights_file, "the weights from a file (commas, blanks or lines)")
            ->type_name("FILE");
    c->add_flag("--replace", choice.replace, "with replacement (alias table, one word per value)");
    c->footer(
        "Without replacement the indices follow the sequential law of R's sample(prob=) and numpy's\n"
        "choice(replace=False, p=): each is taken with probability proportional to its weight among those\n"
        "not yet taken, and they are printed in the order taken.");
    finish_kind(c, choice);
    c->callback([]() {
        const uint64_t n = parse_u64(choice.count, "count");
        const bool from_file = choice.weights_file_given->count() > 0;
        // As with nbinom, equal truth values mean that both sources of weights were given or
        // neither.
        if ((choice.weights_given->count() > 0) == from_file)
            throw cli_error("choice takes --weights or --weights-file, one of them");
        // Only the file form accepts line breaks between numbers, and its messages carry the path,
        // so that a bad entry can be traced to the file.
        const std::vector<double> w =
            from_file ? parse_list(read_list_file(choice.weights_file, "--weights-file", "weights file "), "--weights-file '" + choice.weights_file + "'",
                                   true)
                      : parse_list(choice.weights, "--weights");
        const char *const option = from_file ? "--weights-file" : "--weights";
        const size_t above_zero = check_weights(w, option);
        // An entry of weight 0 can never be taken, so the limit is the number of positive weights:
        // with 0,2,0.5 an N of 3 is refused although the list has three entries. With --replace N
        // has no such limit.
        if (!choice.replace && n > above_zero)
            throw cli_error("without --replace, N must be at most the number of weights above 0 (" +
                            std::to_string(above_zero) + "): '" + choice.count + "'");
        rng_ptr rng = make_generator(choice.gen);
        // Without replacement at most K values: the library refuses more
        // before writing, so no room is needed then.
        const uint64_t room = choice.replace || n <= w.size() ? n : 0;
        std::vector<int32_t> x = allocate_values<int32_t>(room, 1, choice.count);
        value_writer out(choice.out, n, "value");
        out.note_drawing();
        check(tessary_choice(x.data(), static_cast<size_t>(n), w.data(), static_cast<int32_t>(w.size()),
                             choice.replace, rng.get()),
              rng.get(), "draw choice");
        // The indices count from 0, so they refer to positions in the weight list, and they fit
        // int32_t because parse_list limits the length of that list.
        out.write(x.data(), static_cast<size_t>(n));
        out.finish();
        finish_generator(choice.gen, rng.get());
    });
}
