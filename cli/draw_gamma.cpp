// tessary draw gamma|chi2|beta|t|f|mvn.
#include "common.h"

void register_draw_gamma(CLI::App &draw) { (void)draw; }
