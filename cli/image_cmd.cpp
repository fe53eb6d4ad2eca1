// tessary save FILE: writes a generator's 1432-byte image, which --load
// restores on any subcommand; the restored generator continues the stream
// exactly where the saved one stood.
#include "common.h"
#include "core/internal.h"

void register_save(CLI::App &app) {
    static generator_options opts;
    static std::string file, skip;
    auto *cmd = app.add_subcommand("save", "write a generator image to FILE (restore it with --load FILE)");
    cmd->add_option("FILE", file, "image file to write (1432 bytes)")->required();
    cmd->add_option("--skip", skip, "draw and discard N 64-bit words before saving");
    add_generator_options(cmd, opts, false);
    cmd->callback([]() {
        const uint64_t n = skip.empty() ? 0 : parse_u64(skip, "skip count");
        rng_ptr rng = make_generator(opts);
        skip_partial_word(rng.get());
        for (uint64_t i = 0; i < n; i++) next_word(rng.get());
        write_image_file(file, rng.get());
    });
}
