// Files the tool writes. A failed command never loses what was at the paths
// it was given: a regular file is written to a temporary file in the same
// folder, and every output of a command is renamed over its path together,
// only when the whole command succeeded; a device or a pipe is written
// directly and never removed. Two outputs of one command naming the same
// file are refused, and SIGINT, SIGTERM and SIGHUP remove the temporary
// files before the tool ends by the signal.
#pragma once

#include <sys/types.h>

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

// One output of the command, made by open_output and owned by the
// command's list of outputs.
class output_file {
public:
    // Opens path for writing (throws cli_error); a symbolic link is
    // followed, and the file it names is the one replaced. option and what
    // name the file in messages ("--save-state: cannot write image 'x': ...").
    output_file(const std::string &path, const std::string &option, const std::string &what);
    ~output_file();  // not put in place: removes only the temporary file
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    std::FILE *get() const { return f_; }
    const std::string &path() const { return path_; }
    // Flushes, syncs and closes once everything is written; throws
    // cli_error. The file is put in place by commit_outputs().
    void close();
    // Renames the temporary file over the path; throws cli_error.
    void put_in_place();

private:
    std::FILE *f_ = nullptr;
    std::string path_;    // as given, for messages
    std::string what_;    // the start of a message: "--output: cannot write "
    std::string target_;  // the regular file to replace (empty: direct)
    int slot_ = -1;       // the temporary file's entry in the signal-safe list
};

// Opens an output of the current command; throws cli_error, also when an
// output opened before names the same file (the same device and inode, or
// for files still to be made the same folder and name). option names the
// output in messages ("--output").
output_file &open_output(const std::string &path, const std::string &option, const std::string &what = "");

// The command succeeded: every output is put in place, in the order opened.
void commit_outputs();

// The command failed: every temporary file is removed, the paths keep
// what they had.
void discard_outputs();

// From now on SIGINT, SIGTERM and SIGHUP (unless ignored when the tool
// started) remove the temporary files, then end the tool by that signal.
void remove_temporaries_on_signals();
