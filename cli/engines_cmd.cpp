// tessary engines: the engine table, name and description.
#include <cerrno>
#include <cstdio>
#include <vector>

#include "common.h"
#include "files.h"

// Calls tessary_engines twice: null buffers yield the count and the two entry widths, which size
// the flat arrays that the second call fills. Entry i starts at i times its width, and names are
// padded to nw - 1 columns.
void register_engines(CLI::App &app) {
    auto *cmd = app.add_subcommand("engines", "list the engines: name and description");
    cmd->callback([]() {
        int count = 0, nw = 0, dw = 0;
        tessary_engines(nullptr, nullptr, &count, &nw, &dw);
        std::vector<char> names(static_cast<size_t>(count) * nw), descs(static_cast<size_t>(count) * dw);
        tessary_engines(names.data(), descs.data(), &count, &nw, &dw);
        for (int i = 0; i < count; i++)
            if (std::printf("%-*s  %s\n", nw - 1, &names[static_cast<size_t>(i) * nw],
                            &descs[static_cast<size_t>(i) * dw]) < 0)
                write_failed(errno, "standard output");
    });
}
