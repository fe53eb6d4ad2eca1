// tessary words N: the engine's first N 64-bit words in hexadecimal.
#include <cerrno>
#include <cstdio>

#include "common.h"
#include "files.h"
#include <vector>

void register_words(CLI::App &app) {
    static generator_options opts;
    static std::string count;
    auto *cmd = app.add_subcommand("words", "print N 64-bit engine words in hexadecimal");
    cmd->add_option("N", count, "number of words")->required()->type_name("INT");
    add_generator_options(cmd, opts, true);
    cmd->callback([]() {
        uint64_t n = parse_u64(count, "word count");
        rng_ptr rng = make_generator(opts);
        // Full-range 64-bit values are the engine's words (a restored image
        // standing mid-word first drops the partly used word).
        std::vector<uint64_t> words(4096);
        for (uint64_t done = 0; done < n;) {
            size_t len = n - done < words.size() ? size_t(n - done) : words.size();
            check(tessary_uint64(words.data(), len, 0, rng.get()), rng.get(), "words");
            for (size_t i = 0; i < len; i++)
                if (std::printf("0x%016llx\n", static_cast<unsigned long long>(words[i])) < 0)
                    write_failed(errno, "standard output");
            done += len;
        }
        finish_generator(opts, rng.get());
    });
}
