/* The public header compiles as C and its generator works from C; the
   library linked says the header's version. */
#include <stdio.h>
#include <string.h>
#include "tessary.h"

int main(void) {
    char version[64];
    snprintf(version, sizeof version, "%d.%d.%d", TESSARY_VERSION_MAJOR, TESSARY_VERSION_MINOR,
             TESSARY_VERSION_PATCH);
    if (strcmp(tessary_version(), version) != 0) return 4;
    tessary_rng *rng = tessary_create(NULL);
    if (!rng) return 1;
    if (!tessary_seed(42, NULL, 0, rng)) return 2;
    if (rng->engine_id != 14 || rng->pos != TESSARY_BUFFER_WORDS) return 3;
    tessary_free(rng);
    return 0;
}
