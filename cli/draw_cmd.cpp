// tessary draw KIND N [params]: values from one sampler, one per line. The
// kinds come from the integer and the continuous families.
#include "common.h"

void register_draw(CLI::App &app) {
    auto *draw = app.add_subcommand("draw", "draw values from a sampler, one per line");
    draw->require_subcommand(1);
    register_draw_int(*draw);
    register_draw_dist(*draw);
    register_draw_gamma(*draw);
}
