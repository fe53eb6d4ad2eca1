// tessary words N: the engine's first N 64-bit words in hexadecimal.
#include <cerrno>
#include <cstdio>

#include "common.h"
#include "files.h"
#include "core/internal.h"

void register_words(CLI::App &app) {
    static generator_options opts;
    static std::string count;
    auto *cmd = app.add_subcommand("words", "print N 64-bit engine words in hexadecimal");
    cmd->add_option("N", count, "number of words")->required();
    add_generator_options(cmd, opts, true);
    cmd->callback([]() {
        uint64_t n = parse_u64(count, "word count");
        rng_ptr rng = make_generator(opts);
        skip_partial_word(rng.get());  // a restored image may stand mid-word
        for (uint64_t i = 0; i < n; i++)
            if (std::printf("0x%016llx\n", static_cast<unsigned long long>(next_word(rng.get()))) < 0)
                write_failed(errno, "standard output");
    });
}
