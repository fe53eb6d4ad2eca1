// tessary draw KIND N [params]: values from one sampler, one per line. The
// kinds come from the integer and the continuous families.
#include "common.h"

// Builds the draw subcommand as a parent and lets four registering functions hang the sampler
// kinds under it. No value is drawn here: parsing 'tessary draw pois 5 2' descends from the
// application to this parent and on to the pois kind, whose callback then reads the stored
// arguments and does the work. What this function adds itself is the rule that a kind must be
// named, and the help text about formats, memory and prefixes that concerns the kinds together.
void register_draw(CLI::App &app) {
    // The application owns the new subcommand; the pointer is only borrowed, and stays good as
    // long as app lives.
    auto *draw = app.add_subcommand("draw", "draw values from a sampler (one per line, or csv, or binary)");
    // Exactly one kind per command line: a bare 'tessary draw' is a parse error instead of a
    // silent success that prints nothing.
    draw->require_subcommand(1);
    // The four families share one set of names under draw, and CLI11 throws when a subcommand name
    // is added twice, so a new kind needs a name that none of them uses.
    register_draw_int(*draw);
    register_draw_real(*draw);
    register_draw_mvn(*draw);
    register_draw_discrete(*draw);
    // Set last: a footer is handed down to the kinds made after it.
    draw->footer(
        "Every kind takes the generator options (--engine, --seed, --spawn-key, --state, --jump, --load)\n"
        "and --format text|csv|binary, --output FILE. Binary output is the raw values in the machine's\n"
        "native layout and byte order (int32, uint64, IEEE double...; big-endian on s390x, else little-endian).\n"
        "The parameters of the laws may be lists a,b,... or @FILE, one entry per value, recycled as R\n"
        "recycles (see 'tessary draw KIND --help').\n"
        "\n"
        "The values are always those of one library call of N. Written as they are made, in little memory:\n"
        "unif, logis, gumbel, the integers, bytes, pois, binom, geom, nbinom and hyper; norm, exp, lognormal,\n"
        "pareto and weibull with one number per parameter (the library's stream of the call: a first pass\n"
        "keeps the values of the slow elements, about 2% of N, 8 bytes each); and every law whose parameters\n"
        "per value differ (in the library's pieces of 2^20 values; not with a NaN entry). The others\n"
        "(skew-normal, gamma, chi2, beta, t, f, cauchy, laplace with one set of parameters; norm, exp,\n"
        "lognormal, pareto, weibull with lists of equal entries; perm, sample, mvn, multinom, dirichlet,\n"
        "choice) hold all N values first.\n"
        "Prefix: the first K values of a draw of N are a draw of K (same seed) for unif, logis, gumbel and\n"
        "the integers and bytes; not for the laws built on normals or exponentials (their slow paths take\n"
        "words after the whole block), nor for the counts (the method depends on N), nor for parameters per\n"
        "value.\n"
        "\n"
        "Examples:\n"
        "  tessary draw int 10 1 6 --seed 1           ten dice\n"
        "  tessary draw long 3 -5000000000 5000000000 --seed 1\n"
        "  tessary draw uint16 4 --bound 1000 --seed 1\n"
        "  tessary draw bytes 64 --seed 1\n"
        "  tessary draw perm 10 --seed 1\n"
        "  tessary draw sample 100 5 --seed 1         5 of 0..99 without replacement\n"
        "  tessary draw unif 5 -1 1 --seed 1\n"
        "  tessary draw norm 5 10 2 --seed 1 --format csv\n"
        "  tessary draw norm 6 0,10 1,2,3 --seed 1    a mean and an sd per value, recycled\n"
        "  tessary draw pois 100 @lambda.txt --seed 1 one mean per value, from a file\n"
        "  tessary draw beta 5 2 3 --seed 1\n"
        "  tessary draw mvn 3 --sigma '1,0.5;0.5,2' --mu 1,2 --seed 1\n"
        "  tessary draw exp 10000000 --seed 1 --format binary --output exp.bin");
}
