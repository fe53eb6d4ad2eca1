// tessary stream: raw engine output on standard output without end, for
// external test batteries. Ends quietly when the reader closes the pipe.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "common.h"
#include "files.h"

void register_stream(CLI::App &app) {
    static generator_options opts;
    auto *cmd = app.add_subcommand("stream", "write raw engine words to standard output without end");
    add_generator_options(cmd, opts, false, false);
    cmd->callback([]() {
        rng_ptr rng = make_generator(opts);
        // Full-range 64-bit values are the engine's words in order; a
        // generator restored by --load first hands out its unread buffered
        // words (a partly used word is dropped, as by every whole-word draw).
        static uint64_t block[1 << 13];
        for (;;) {
            check(tessary_uint64(block, sizeof block / sizeof block[0], 0, rng.get()), rng.get(),
                  "stream");
            const char *p = reinterpret_cast<const char *>(block);
            size_t left = sizeof block;
            while (left > 0) {
                ssize_t w = write(STDOUT_FILENO, p, left);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    write_failed(errno, "standard output");
                }
                p += w;
                left -= static_cast<size_t>(w);
            }
        }
    });
}
