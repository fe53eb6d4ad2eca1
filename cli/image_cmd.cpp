// tessary save FILE: writes a generator's 1432-byte image, which --load
// restores on any subcommand; the restored generator continues the stream
// exactly where the saved one stood.
#include "common.h"
#include "files.h"
#include <vector>

void register_save(CLI::App &app) {
    static generator_options opts;
    static std::string file, skip;
    auto *cmd = app.add_subcommand("save", "write a generator image to FILE (restore it with --load FILE)");
    cmd->add_option("FILE", file, "image file to write (1432 bytes)")->required()->type_name("FILE");
    cmd->add_option("--skip", skip, "draw and discard N 64-bit words before saving")->type_name("INT");
    add_generator_options(cmd, opts, false, false);
    cmd->callback([]() {
        const uint64_t n = skip.empty() ? 0 : parse_u64(skip, "skip count");
        rng_ptr rng = make_generator(opts);
        // Whole words, as 'words' prints them.
        std::vector<uint64_t> words(4096);
        for (uint64_t done = 0; done < n;) {
            size_t len = n - done < words.size() ? size_t(n - done) : words.size();
            check(tessary_uint64(words.data(), len, 0, rng.get()), rng.get(), "save --skip");
            done += len;
        }
        write_image(open_output(file, "FILE", "image "), rng.get());
    });
}
