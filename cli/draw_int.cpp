// tessary draw int|uint32|uint64|bytes|perm|sample.
#include "common.h"

void register_draw_int(CLI::App &draw) { (void)draw; }
