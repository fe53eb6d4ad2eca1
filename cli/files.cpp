#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common.h"

void write_failed(int err, const std::string &where) {
    if (err == EPIPE) throw pipe_closed();
    throw cli_error("write failed on " + where + ": " + std::strerror(err));
}

void write_stdout_failed() { write_failed(errno, "standard output"); }

namespace {


std::string folder_of(const std::string &file) {
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

output_file::output_file(const std::string &path, const std::string &what) : path_(path), what_(what) {
    auto cannot_write = [&](const std::string &, int err) {
        throw cli_error("cannot write " + what_ + "'" + path_ + "': " + std::strerror(err));
    };
    struct stat st;
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        // A dangling symbolic link, a path through a non-folder...: say why.
        struct stat link;
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw cli_error("cannot write " + what_ + "'" + path + "': it is a symbolic link to a missing file");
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
        if (!::realpath(path.c_str(), real)) cannot_write(path, errno);
        target_ = real;
    } else {
        struct stat link;
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw cli_error("cannot write " + what_ + "'" + path + "': it is a symbolic link to a missing file");
        target_ = path;
    }
    std::string base = target_.substr(target_.rfind('/') == std::string::npos ? 0 : target_.rfind('/') + 1);
    temp_ = folder_of(target_) + "/." + base + ".tessary-XXXXXX";
    int fd = ::mkstemp(&temp_[0]);
    if (fd < 0) {
        int e = errno;
        temp_.clear();
        cannot_write(path, e);
    }
    // The new file keeps the permissions of the one it replaces; a new file
    // gets the usual 0666 less the umask.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        int e = errno;
        ::close(fd);
        ::unlink(temp_.c_str());
        temp_.clear();
        cannot_write(path, e);
    }
}

output_file::~output_file() {
    if (f_) std::fclose(f_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

void output_file::commit() {
    std::FILE *f = f_;
    f_ = nullptr;
    bool ok = std::fflush(f) == 0;
    int err = errno;
    if (ok && !temp_.empty() && ::fsync(fileno(f)) != 0) {
        ok = false;
        err = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) write_failed(err, "'" + path_ + "'");
    if (temp_.empty()) return;
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        throw cli_error("cannot write " + what_ + "'" + path_ + "': " + std::strerror(errno));
    temp_.clear();
}
