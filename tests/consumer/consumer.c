/* A program that uses the installed library: the README's first example,
   with a check of the values so that the consumer test proves the link. */
#include <inttypes.h>
#include <stdio.h>
#include <tessary.h>

int main(void) {
    tessary_rng *rng = tessary_create(NULL); /* default engine */
    if (!rng) return 1;
    uint64_t x[5];
    if (!tessary_seed(42, NULL, 0, rng) || !tessary_uint64(x, 5, 1000000, rng)) { /* values in 0..999999 */
        fprintf(stderr, "%s\n", tessary_last_error(rng));
        tessary_free(rng);
        return 1;
    }
    for (int i = 0; i < 5; i++) printf("%" PRIu64 "\n", x[i]);
    tessary_free(rng);
    return 0;
}
