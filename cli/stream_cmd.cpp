// tessary stream: raw engine output on standard output without end, for
// external test batteries. Ends quietly when the reader closes the pipe.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "common.h"
#include "core/internal.h"

void register_stream(CLI::App &app) {
    static generator_options opts;
    auto *cmd = app.add_subcommand("stream", "write raw engine words to standard output without end");
    add_generator_options(cmd, opts, false);
    cmd->callback([]() {
        rng_ptr rng = make_generator(opts);
        std::signal(SIGPIPE, SIG_IGN);
        constexpr int per_write = 64;  // buffers of 144 words per write
        static uint64_t block[(per_write + 1) * buffer_words];
        // A generator restored by --load first hands out its unread buffered
        // words (a partly used word is dropped, as by every whole-word draw).
        skip_partial_word(rng.get());
        int start = rng->pos < buffer_words ? buffer_words - rng->pos : 0;
        if (start > 0) std::memcpy(block, rng->buf + rng->pos, sizeof(uint64_t) * start);
        for (;;) {
            for (int i = 0; i < per_write; i++) {
                refill_buffer(rng.get());
                std::memcpy(block + start + i * buffer_words, rng->buf, sizeof rng->buf);
            }
            const char *p = reinterpret_cast<const char *>(block);
            size_t left = sizeof(uint64_t) * (start + per_write * buffer_words);
            start = 0;
            while (left > 0) {
                ssize_t w = write(STDOUT_FILENO, p, left);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    if (errno == EPIPE) return;
                    throw cli_error(std::string("write failed: ") + std::strerror(errno));
                }
                p += w;
                left -= static_cast<size_t>(w);
            }
        }
    });
}
