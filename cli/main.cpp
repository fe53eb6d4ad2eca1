// tessary: command-line front end of the library.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "common.h"
#include "files.h"

namespace {

// The reader of standard output went away: status 0, but the command did
// not finish, so its files are not put in place.
constexpr int quiet_end = -1;

int report(const std::string &message) {
    std::fprintf(stderr, "tessary: %s\n", message.c_str());
    return 2;
}

// Everything written to standard output must have arrived: the last flush
// decides between success, a quiet end on a closed pipe, and a failure.
int finish_stdout(int status) {
    errno = 0;
    const bool flush_failed = std::fflush(stdout) != 0;
    const int err = errno;
    std::cout.flush();  // help texts go through std::cout
    if (flush_failed || std::ferror(stdout) || !std::cout) {
        errno = err;
        if (errno == EPIPE) return status;
        return report(std::string("write failed on standard output") +
                      (errno ? std::string(": ") + std::strerror(errno) : std::string()));
    }
    return status;
}

// Parses and runs the command. Its files are put in place together, only
// when all of it succeeded, standard output included.
int run(CLI::App &app, int argc, char **argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return finish_stdout(app.exit(e));
    } catch (const CLI::CallForAllHelp &e) {
        return finish_stdout(app.exit(e));
    } catch (const CLI::CallForVersion &e) {
        return finish_stdout(app.exit(e));
    } catch (const CLI::ParseError &e) {
        // An unknown option, command or kind: the nearest name, not
        // CLI11's generic text.
        std::string hint = diagnose_command_line(app, argc, argv);
        if (!hint.empty()) return report(hint);
        app.exit(e);  // prints the message
        return 2;
    } catch (const pipe_closed &) {
        return quiet_end;
    } catch (const cli_error &e) {
        return report(e.what());
    } catch (const std::bad_alloc &) {
        return report("out of memory");
    } catch (const std::exception &e) {
        return report(e.what());
    }
    const int status = finish_stdout(0);
    if (status != 0) return status;
    try {
        commit_outputs();
    } catch (const cli_error &e) {
        return report(e.what());
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"tessary: fast, reproducible random numbers", "tessary"};
    app.require_subcommand(1);
    app.set_version_flag("-V,-v,--version", std::string("tessary ") + tessary_version());
    register_engines(app);
    register_words(app);
    register_stream(app);
    register_draw(app);
    register_save(app);
    register_bench(app);
    register_help(app);
    register_completion(app);
    // Set last: a footer is handed down to the subcommands made after it.
    app.footer(
        "Examples:\n"
        "  tessary engines\n"
        "  tessary words 5 --engine pcg64 --seed 42\n"
        "  tessary words 3 --seed 42 --spawn-key 1,2\n"
        "  tessary draw int 10 1 6 --seed 1\n"
        "  tessary draw norm 5 10 2 --seed 1\n"
        "  tessary draw gamma 1000000 2.5 --seed 1 --format binary --output gamma.bin\n"
        "  tessary save gen.img --engine chacha20 --seed 7 --skip 100\n"
        "  tessary words 5 --load gen.img\n"
        "  tessary stream --engine x256++simd --seed 1 | dieharder -g 200 -a\n"
        "\n"
        "'tessary help COMMAND' (or 'tessary COMMAND --help') shows a command's own options.\n"
        "Bad input exits with status 2 and a message on standard error.");
    // A reader that goes away shows up as EPIPE on the next write, which
    // ends the command quietly (pipe_closed) instead of by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    remove_temporaries_on_signals();
    const int status = run(app, argc, argv);
    if (status == 0) return 0;
    discard_outputs();
    return status == quiet_end ? 0 : status;
}
