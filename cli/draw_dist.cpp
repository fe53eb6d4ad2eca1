// tessary draw unif|norm|exp|... : continuous distributions.
#include "common.h"

void register_draw_dist(CLI::App &draw) { (void)draw; }
