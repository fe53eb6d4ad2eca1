// tessary: command-line front end of the library.
#include <cstdio>

#include "common.h"

int main(int argc, char **argv) {
    CLI::App app{"tessary: fast, reproducible random numbers"};
    app.require_subcommand(1);
    app.footer(
        "Examples:\n"
        "  tessary engines\n"
        "  tessary words 5 --engine pcg64 --seed 42\n"
        "  tessary words 3 --seed 42 --spawn-key 1,2\n"
        "  tessary words 3 --engine pcg64 --seed 42 --jump 64\n"
        "  tessary words 2 --engine x128+ --state 1,2\n"
        "  tessary save gen.img --engine chacha20 --seed 7 --skip 100\n"
        "  tessary words 5 --load gen.img\n"
        "  tessary stream --engine sfc64simd --seed 1 | dieharder -g 200 -a");
    register_engines(app);
    register_words(app);
    register_stream(app);
    register_draw(app);
    register_save(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        app.exit(e);  // prints the message
        return 2;
    } catch (const cli_error &e) {
        std::fprintf(stderr, "tessary: %s\n", e.what());
        return 2;
    }
    return 0;
}
