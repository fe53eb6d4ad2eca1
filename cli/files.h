// Files the tool writes. A failed command never loses what was at the path
// it was given: a regular file is written to a temporary file in the same
// folder and renamed over the path only when everything succeeded; a
// device or a pipe is written directly and never removed.
#pragma once

#include <cstdio>
#include <string>

// The reader of standard output went away: the command ends quietly with
// status 0, as 'head' users expect.
struct pipe_closed {};

// A failed write of errno value err to where ("standard output", "'file'"):
// throws pipe_closed for a closed pipe, cli_error otherwise.
[[noreturn]] void write_failed(int err, const std::string &where);

// The same for standard output, with the current errno.
[[noreturn]] void write_stdout_failed();

class output_file {
public:
    // Opens path for writing (throws cli_error); a symbolic link is
    // followed, and the file it names is the one replaced.
    // what names the kind of file in messages ("image ": "cannot write
    // image 'x': ...").
    explicit output_file(const std::string &path, const std::string &what = "");
    ~output_file();  // without commit: removes only the temporary file
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    std::FILE *get() const { return f_; }
    const std::string &path() const { return path_; }
    // Flushes, syncs, closes and puts the file in place; throws cli_error.
    void commit();

private:
    std::FILE *f_ = nullptr;
    std::string path_;    // as given, for messages
    std::string what_;
    std::string target_;  // the regular file to replace (empty: direct)
    std::string temp_;    // the temporary file beside it
};
