/* One library call of a continuous law, its values written to standard
   output as raw doubles in the machine's layout: the reference that the
   command-line tests compare the tool's streamed output with. The
   generator is seeded as the tool's --seed seeds it, in bitexact mode.
   draw_one_call ENGINE SEED N LAW [P1 [P2]] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "tessary.h"

int main(int argc, char **argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: draw_one_call ENGINE SEED N LAW [P1 [P2]]\n");
        return 2;
    }
    const size_t n = (size_t)strtod(argv[3], NULL);
    const char *law = argv[4];
    const double p0 = argc > 5 ? strtod(argv[5], NULL) : 0.0, p1 = argc > 6 ? strtod(argv[6], NULL) : 0.0;
    tessary_rng *rng = tessary_create(argv[1]);
    double *x = malloc((n ? n : 1) * sizeof *x);
    if (!rng || !x || !tessary_seed((int32_t)strtoll(argv[2], NULL, 10), NULL, 0, rng) ||
        !tessary_bitexact(rng, true))
        return 1;
    int ok;
    if (strcmp(law, "norm") == 0) ok = tessary_norm(x, n, rng);
    else if (strcmp(law, "normal") == 0) ok = tessary_normal(x, n, p0, p1, rng);
    else if (strcmp(law, "exp") == 0) ok = tessary_exp(x, n, p0, rng);
    else if (strcmp(law, "lognormal") == 0) ok = tessary_lognormal(x, n, p0, p1, rng);
    else if (strcmp(law, "pareto") == 0) ok = tessary_pareto(x, n, p0, p1, rng);
    else if (strcmp(law, "weibull") == 0) ok = tessary_weibull(x, n, p0, p1, rng);
    else ok = 0;
    if (!ok || fwrite(x, sizeof *x, n, stdout) != n) {
        fprintf(stderr, "draw_one_call: %s\n", ok ? "write failed" : "refused");
        return 1;
    }
    free(x);
    tessary_free(rng);
    return 0;
}
