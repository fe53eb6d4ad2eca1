/* The public header compiles as C and its generator works from C. */
#include <stdio.h>
#include "tessary.h"

int main(void) {
    tessary_rng *rng = tessary_create(NULL);
    if (!rng) return 1;
    if (!tessary_seed(42, NULL, 0, rng)) return 2;
    if (rng->engine_id != 14 || rng->pos != TESSARY_BUFFER_WORDS) return 3;
    tessary_free(rng);
    return 0;
}
