/*
 * Puts the process into a per-user data directory and lets it replace links to installed files
 * with files of its own. At start the current directory is kept if it already holds the settings
 * file; otherwise the installed data is located from the running executable, a user directory is
 * seeded from it if there is none, and the process changes into it. Seeding copies the files that
 * are written in place and links the rest, so a linked file must go through own_copy before it is
 * written. Failures are returned as 0 or leave the process where it was.
 */
#include "platform/datadir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <pwd.h>

#include "platform/files.h"

// Path from the directory of the installed executable to the installed data,
// set by the build from the install layout.
#ifndef KOLVO_DATA_REL
#define KOLVO_DATA_REL "../share/kolvo"
#endif

namespace fs = std::filesystem;

namespace {

const char* const RC_FILE = "kolvo.rc";

// Null and empty strings count as not absolute, so getenv results can be passed in unchecked.
int is_absolute(const char* path) { return path && path[0] == '/'; }

int is_dir(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int is_file(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Creates the missing parents of path, private to the user as the XDG base
// directories ask.
int make_parents(const char* path) {
    char buf[4096];
    if (std::snprintf(buf, sizeof buf, "%s", path) >= static_cast<int>(sizeof buf)) return 0;
    // Starting behind the first character skips the root slash, and the last component is left to
    // the caller: "/home/u/.local/share/kolvo" makes everything down to "/home/u/.local/share".
    for (char* p = buf + 1; *p; p++) {
        if (*p != '/') continue;
        *p = '\0';
        if (::mkdir(buf, 0700) != 0 && errno != EEXIST) return 0;
        *p = '/';
    }
    return 1;
}

// Copies a file to to, leaving the copy readable and writable by its owner.
void copy_owner_writable(const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::copy_file(from, to, ec);
    // copy_file carries the mode over, so a read-only 0444 source would give a copy its owner
    // cannot write; this makes it 0644.
    if (!ec) fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
}

}  // namespace

// A relative XDG_DATA_HOME is passed over in favour of home. On a result of 0 with a nonzero size,
// out is an empty string, never a cut-off path.
int user_data_dir(const char* xdg_data_home, const char* home, char* out, size_t size) {
    if (size == 0) return 0;
    out[0] = '\0';
    int n;
    if (is_absolute(xdg_data_home)) n = std::snprintf(out, size, "%s/kolvo", xdg_data_home);
    else if (is_absolute(home)) n = std::snprintf(out, size, "%s/.local/share/kolvo", home);
    else return 0;
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

int installed_data_dir(const char* exe_path, char* out, size_t size) {
    if (size == 0 || !exe_path) return 0;
    out[0] = '\0';
    const char* slash = std::strrchr(exe_path, '/');
    if (!slash) return 0;
    // With the default layout, "/usr/bin/engine" gives "/usr/bin/../share/kolvo", which realpath
    // below turns into "/usr/share/kolvo".
    int n = std::snprintf(out, size, "%.*s/%s", static_cast<int>(slash - exe_path), exe_path,
                          KOLVO_DATA_REL);
    char real[PATH_MAX];
    if (n < 0 || static_cast<size_t>(n) >= size || !is_dir(out) || !::realpath(out, real) ||
        std::snprintf(out, size, "%s", real) >= static_cast<int>(size)) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

int is_private_data_file(const char* name) {
    const size_t n = std::strlen(name);
    return std::strcmp(name, RC_FILE) == 0 || (n > 4 && std::strcmp(name + n - 4, ".lrn") == 0);
}

// Builds the whole tree under a temporary name beside dir and renames it at the end, so that dir
// never appears half filled. The process id keeps two engines starting together out of each
// other's tree.
int create_seeded_dir(const char* seed, const char* dir) {
    if (!make_parents(dir)) return 0;
    char tmp[4096];
    int n = std::snprintf(tmp, sizeof tmp, "%s.new-%ld", dir, static_cast<long>(::getpid()));
    if (n < 0 || n >= static_cast<int>(sizeof tmp)) return 0;
    std::error_code ec;
    // Clears what an earlier process with the same id may have left behind; its error is dropped.
    fs::remove_all(tmp, ec);
    ec.clear();
    // The links below store this path as text, and a relative one would be resolved from the
    // link's own directory.
    const fs::path from = fs::absolute(seed, ec);
    if (!ec && !fs::is_directory(from, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (!ec) fs::create_directory(tmp, ec);
    if (!ec) fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::add, ec);
    // The files the engine writes in place are copied, owner-writable;
    // everything else is linked to the installed file.
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path to = fs::path(tmp) / it->path().lexically_relative(from);
        if (it->is_directory(ec)) {
            fs::create_directory(to, ec);
            if (!ec) fs::permissions(to, fs::perms::owner_all, fs::perm_options::add, ec);
        } else if (is_private_data_file(it->path().filename().c_str())) {
            copy_owner_writable(it->path(), to, ec);
        } else {
            fs::create_symlink(it->path(), to, ec);
        }
    }
    // Fails if another process has already put a filled directory there; the temporary tree is
    // then removed, and enter_data_dir looks for dir again.
    if (!ec) fs::rename(tmp, dir, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
        return 0;
    }
    return 1;
}

// Returns 1 if path needs no copy (missing, not a link, or a link leading elsewhere) or has been
// replaced by one, 0 on failure.
int own_copy(const char* path, const char* installed) {
    struct stat st;
    if (::lstat(path, &st) != 0) return errno == ENOENT ? 1 : 0;
    if (!S_ISLNK(st.st_mode)) return 1;
    // Only a link into the installed data is one of ours. The file copied is
    // the one found there, not whatever the link points to by then.
    char root[PATH_MAX];
    if (!installed || !::realpath(installed, root)) return 1;
    std::error_code ec;
    fs::path linked = fs::read_symlink(path, ec);
    if (ec) return 0;
    // A relative link counts from the directory that holds it, not from the current one.
    if (linked.is_relative()) linked = fs::absolute(path, ec).parent_path() / linked;
    // Resolves links in the part that exists and accepts a missing tail, so the result can be
    // compared with the realpath of the root.
    if (!ec) linked = fs::weakly_canonical(linked, ec);
    if (ec) return 0;
    const std::string target = linked.string();
    const size_t n_root = std::strlen(root);
    // The slash check keeps a sibling out: with root "/usr/share/kolvo", "/usr/share/kolvo2/a"
    // shares the prefix but is not inside.
    if (target.compare(0, n_root, root) != 0 || target.size() <= n_root || target[n_root] != '/') return 1;

    char tmp[4096];
    int n = std::snprintf(tmp, sizeof tmp, "%s.own.%ld", path, static_cast<long>(::getpid()));
    if (n < 0 || n >= static_cast<int>(sizeof tmp)) return 0;
    // A link of ours whose installed file is gone (or is no regular file)
    // cannot be copied.
    const int from = open_regular_file(target.c_str(), O_RDONLY, nullptr, 0);
    if (from < 0) return 0;
    const int to = create_new_file(tmp, 0644, nullptr, 0);
    int ok = to >= 0;
    char buf[65536];
    for (ssize_t got; ok && (got = ::read(from, buf, sizeof buf)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            // write may take fewer bytes than asked, so the loop goes on from done.
            const ssize_t put = ::write(to, buf + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) ok = 0;
            else done += put;
        }
    }
    ::close(from);
    // Some file systems report a failed write only at close, so this is checked before the rename.
    if (to >= 0 && ::close(to) != 0) ok = 0;
    // The rename replaces the link itself.
    if (ok && std::rename(tmp, path) != 0) ok = 0;
    // Only a temporary file that this call created is removed.
    if (!ok && to >= 0) ::unlink(tmp);
    return ok;
}

namespace {

// Empty means the installed data is located from the executable.
char installed_override[4096];

}  // namespace

void set_installed_data_dir(const char* dir) {
    std::snprintf(installed_override, sizeof installed_override, "%s", dir ? dir : "");
}

int own_copy(const char* path) {
    if (installed_override[0]) return own_copy(path, installed_override);
    char exe[4096];
    // readlink adds no terminator, so one byte is kept free for it.
    const ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) return own_copy(path, nullptr);
    exe[len] = '\0';
    char seed[4096];
    return own_copy(path, installed_data_dir(exe, seed, sizeof seed) ? seed : nullptr);
}

void enter_data_dir() {
    if (is_file(RC_FILE)) return;
    char exe[4096];
    ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) return;
    exe[len] = '\0';
    char seed[4096];
    if (!installed_data_dir(exe, seed, sizeof seed)) return;

    const char* home = std::getenv("HOME");
    // Without a usable HOME the password database supplies the home directory.
    if (!is_absolute(home)) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    char dir[4096];
    if (!user_data_dir(std::getenv("XDG_DATA_HOME"), home, dir, sizeof dir)) {
        std::printf("No home directory: working in the current directory.\n");
        return;
    }
    int created = 0;
    if (!is_dir(dir)) {
        created = create_seeded_dir(seed, dir);
        // Another engine started at the same moment may have made it first.
        if (!created && !is_dir(dir)) {
            std::printf("Cannot create data directory %s: working in the current directory.\n",
                        dir);
            return;
        }
    }
    if (::chdir(dir) != 0) {
        std::printf("Cannot enter data directory %s: working in the current directory.\n", dir);
        return;
    }
    if (created) std::printf("Using data directory %s (created from %s).\n", dir, seed);
    else std::printf("Using data directory %s.\n", dir);
}
