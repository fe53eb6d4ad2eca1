/*
 * Writes regular files through temporaries that are renamed over their targets at commit, and
 * devices or pipes directly. open_output compares a path with the outputs already open, then
 * builds an output_file, which claims a slot in a static table and creates its temporary there.
 * commit_outputs closes and renames them in turn, while discard_outputs destroys the objects,
 * whose destructors unlink what is left. The signal handler reads the same table.
 */
#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common.h"

void write_failed(int err, const std::string &where) {
    if (err == EPIPE) throw pipe_closed();
    throw cli_error("write failed on " + where + ": " + std::strerror(err));
}

void write_stdout_failed() { write_failed(errno, "standard output"); }

namespace {

// "out.csv" gives ".", "/out.csv" gives "/", and "a/out.csv" gives "a".
std::string folder_of(const std::string &file) {
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string name_of(const std::string &file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// The temporary files that exist right now, in static storage so that the
// signal handler reads them without allocating. A slot is filled and
// emptied with the signals blocked, so the handler never sees half of it.
constexpr int max_temporaries = 8;
char temporary_name[max_temporaries][PATH_MAX];
volatile sig_atomic_t temporary_used[max_temporaries];
const int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Signals arriving in this scope stay pending until the destructor, which restores the mask found
// on entry, so one the caller had already blocked stays blocked.
struct signals_blocked {
    sigset_t old;
    signals_blocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : cleanup_signals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~signals_blocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Restricted to async-signal-safe calls on static arrays: allocation, stdio or a lock here could
// deadlock with the code interrupted.
extern "C" void remove_temporaries_and_end(int sig) {
    for (int i = 0; i < max_temporaries; i++)
        if (temporary_used[i]) ::unlink(temporary_name[i]);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered when the handler returns: the conventional status
}

// What makes two paths the same file: device and inode of a file that
// exists, else the resolved folder and the name.
struct file_identity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;
};

// stat follows symbolic links, so a link and its target compare equal. For a file still to be
// made, "x" and "./x" both resolve to the current folder's real path plus "/x".
file_identity identify(const std::string &path) {
    file_identity id;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    char real[PATH_MAX];
    const std::string folder = folder_of(path);
    id.name = (::realpath(folder.c_str(), real) ? std::string(real) : folder) + "/" + name_of(path);
    return id;
}

// Opening an output leaves a missing target missing until commit, so a second opening of the same
// new path still has exists false and matches by name.
bool same_file(const file_identity &a, const file_identity &b) {
    if (a.exists != b.exists) return false;
    return a.exists ? a.dev == b.dev && a.ino == b.ino : a.name == b.name;
}

struct pending_output {
    file_identity id;
    std::string option;
    std::unique_ptr<output_file> file;
};
std::vector<pending_output> outputs;

}  // namespace

output_file &open_output(const std::string &path, const std::string &option, const std::string &what) {
    file_identity id = identify(path);
    for (const pending_output &o : outputs)
        if (same_file(o.id, id))
            throw cli_error(option + " '" + path + "' names the same file as " + o.option + " '" + o.file->path() +
                            "': give each output its own file");
    std::unique_ptr<output_file> f(new output_file(path, option, what));
    outputs.push_back(pending_output{id, option, std::move(f)});
    // The object lives on the heap, so this reference survives growth of the vector; it dies when
    // commit or discard clears the list.
    return *outputs.back().file;
}

void commit_outputs() {
    // If this throws, the list stays filled, and discard_outputs can still remove the remaining
    // temporaries.
    for (pending_output &o : outputs) o.file->put_in_place();
    outputs.clear();
}

void discard_outputs() { outputs.clear(); }

void remove_temporaries_on_signals() {
    for (int s : cleanup_signals) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // nohup and the like
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = remove_temporaries_and_end;
        sigemptyset(&sa.sa_mask);
        // Blocking all three during the handler keeps a second signal from interrupting the
        // cleanup.
        for (int t : cleanup_signals) sigaddset(&sa.sa_mask, t);
        sigaction(s, &sa, nullptr);
    }
}

output_file::output_file(const std::string &path, const std::string &option, const std::string &what)
    : path_(path), what_(option + ": cannot write " + what) {
    auto cannot_write = [&](const std::string &, int err) {
        throw cli_error(what_ + "'" + path_ + "': " + std::strerror(err));
    };
    struct stat st;
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        // A dangling symbolic link, a path through a non-folder...: say why.
        struct stat link;
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw cli_error(what_ + "'" + path + "': it is a symbolic link to a missing file");
        cannot_write(path, errno);
    }
    if (exists && S_ISDIR(st.st_mode)) cannot_write(path, EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe: written in place, never replaced or removed.
        f_ = std::fopen(path.c_str(), "wb");
        if (!f_) cannot_write(path, errno);
        return;
    }
    if (exists) {
        char real[PATH_MAX];
        // Resolving links puts the temporary beside the real file and makes the rename replace
        // that file, not the link.
        if (!::realpath(path.c_str(), real)) cannot_write(path, errno);
        target_ = real;
    } else {
        // stat reports ENOENT for a dangling link as for a plain missing file; only lstat tells
        // them apart. Without this test the rename would replace the link itself.
        struct stat link;
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw cli_error(what_ + "'" + path + "': it is a symbolic link to a missing file");
        target_ = path;
    }
    // Same folder because rename cannot cross file systems. For /data/out.csv this is
    // /data/.out.csv.tessary-XXXXXX, whose six X mkstemp fills in.
    const std::string temp = folder_of(target_) + "/." + name_of(target_) + ".tessary-XXXXXX";
    if (temp.size() >= PATH_MAX) cannot_write(path, ENAMETOOLONG);
    int fd = -1, err = 0;
    {
        // Creation and flag must be one step for the handler: a signal between them would leave a
        // temporary that nothing removes.
        signals_blocked blocked;
        for (int i = 0; i < max_temporaries; i++)
            if (!temporary_used[i]) {
                slot_ = i;
                break;
            }
        if (slot_ < 0) throw cli_error("too many output files");
        std::memcpy(temporary_name[slot_], temp.c_str(), temp.size() + 1);
        fd = ::mkstemp(temporary_name[slot_]);
        // Saved before the end of the scope, whose sigprocmask call may change errno.
        err = errno;
        if (fd >= 0) temporary_used[slot_] = 1;
    }
    if (fd < 0) {
        slot_ = -1;
        cannot_write(path, err);
    }
    // The new file keeps the permissions of the one it replaces; a new file
    // gets the usual 0666 less the umask.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0644; mkstemp alone would leave 0600.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        err = errno;
        ::close(fd);
        {
            signals_blocked blocked;  // no destructor after a throwing constructor
            ::unlink(temporary_name[slot_]);
            temporary_used[slot_] = 0;
        }
        slot_ = -1;
        cannot_write(path, err);
    }
}

output_file::~output_file() {
    if (f_) std::fclose(f_);
    // After a successful put_in_place slot_ is -1, so a file already in place is not touched.
    if (slot_ >= 0) {
        signals_blocked blocked;
        ::unlink(temporary_name[slot_]);
        temporary_used[slot_] = 0;
    }
}

void output_file::close() {
    std::FILE *f = f_;
    // Cleared first, so a repeated close or the destructor cannot close the stream twice.
    f_ = nullptr;
    if (!f) return;
    bool ok = std::fflush(f) == 0;
    int err = errno;
    // Only temporaries are synced, before the rename can expose them; pipes and many devices
    // refuse fsync. The first error is the one reported, yet fclose always runs.
    if (ok && slot_ >= 0 && ::fsync(fileno(f)) != 0) {
        ok = false;
        err = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) write_failed(err, "'" + path_ + "'");
}

void output_file::put_in_place() {
    close();
    // An output written directly has no slot and is finished once closed.
    if (slot_ < 0) return;
    signals_blocked blocked;
    if (::rename(temporary_name[slot_], target_.c_str()) != 0)
        throw cli_error(what_ + "'" + path_ + "': " + std::strerror(errno));
    // Released only after the rename succeeded; on failure the destructor still finds the slot and
    // unlinks the temporary.
    temporary_used[slot_] = 0;
    slot_ = -1;
}
