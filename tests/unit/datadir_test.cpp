/*
 * Checks four steps of setting up the user's data: naming the directory, finding the installed
 * data, filling a new directory from a seed, and turning a link into a private copy. The functions
 * take C strings and report through an int, with paths written to a caller's buffer. Tests that
 * need files build a small tree with write_file inside a TempDir, make the call, then inspect the
 * tree with std::filesystem and read_file. Permissions are part of the setup, so a test that locks
 * a subdirectory must unlock it before its TempDir is destroyed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/datadir.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp fills in the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kolvo-datadir-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        // Deleting entries needs write permission on the directory that holds them. Only the top
        // directory gets it back here, and the error_code overloads keep a failed cleanup from
        // throwing out of the destructor.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};

void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call. Opening truncates an existing file and follows a symlink to its target.
    std::ofstream(p) << text;
}

// A file that cannot be opened reads as an empty string, so callers that care about the difference
// check existence separately.
std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(DataDir, UserDirectoryFollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        int ok;
        const char* dir;
    } cases[] = {
        {nullptr, "/home/ann", 1, "/home/ann/.local/share/kolvo"},
        {"", "/home/ann", 1, "/home/ann/.local/share/kolvo"},
        {"/data/ann", "/home/ann", 1, "/data/ann/kolvo"},
        // XDG paths must be absolute; a relative one is ignored.
        {"rel/xdg", "/home/ann", 1, "/home/ann/.local/share/kolvo"},
        {nullptr, nullptr, 0, ""},
        {nullptr, "relative", 0, ""},
        {"/x", nullptr, 1, "/x/kolvo"},
    };
    for (const Case& c : cases) {
        // The buffer is left uninitialised on purpose of the check below: in the failing rows the
        // empty string must have been written by the call itself.
        char out[256];
        EXPECT_EQ(user_data_dir(c.xdg, c.home, out, sizeof out), c.ok) << c.dir;
        EXPECT_STREQ(out, c.dir);
    }
    // The full result has 28 characters and needs 29 bytes. Ten bytes would hold exactly
    // "/home/ann" and its terminator, so a path cut short would show up here instead of the empty
    // string.
    char small[10];
    EXPECT_EQ(user_data_dir(nullptr, "/home/ann", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

TEST(DataDir, InstalledDataIsFoundBesideTheExecutable) {
    TempDir t;
    fs::create_directories(t.path / "bin");
    char out[4096];
    // Only the bin directory exists; the program file itself is never created, so the lookup has
    // to work from the path alone.
    std::string exe = (t.path / "bin" / "kolvo").string();
    EXPECT_EQ(installed_data_dir(exe.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    // The data lie where the install layout puts them relative to the program.
    fs::path data = t.path / "bin" / KOLVO_DATA_REL;
    fs::create_directories(data);
    ASSERT_EQ(installed_data_dir(exe.c_str(), out, sizeof out), 1);
    // Path comparison is by text, so the result must already have its links and dot parts resolved
    // to equal the canonical form.
    EXPECT_EQ(fs::path(out), fs::canonical(data));
    EXPECT_EQ(installed_data_dir("kolvo", out, sizeof out), 0);
    EXPECT_EQ(installed_data_dir(nullptr, out, sizeof out), 0);
}

TEST(DataDir, SeedingLinksTheReadFilesCopiesTheWrittenOnesAndNeverHalfway) {
    TempDir t;
    fs::path seed = t.path / "seed";
    write_file(seed / "kolvo.rc", "300000\n");
    write_file(seed / "nbook.bin", "book");
    write_file(seed / "standard.lrn", "learned");
    write_file(seed / "stb" / "2pieces.bin", "tables");
    // The seed is made read-only so that owner write permission on the copies has to come from the
    // seeding, not from the source's mode.
    fs::permissions(seed / "kolvo.rc", fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(seed / "stb", fs::perms::owner_read | fs::perms::owner_exec);
    // None of the parents from "home" down exist yet; the call has to create them too.
    fs::path dir = t.path / "home" / ".local" / "share" / "kolvo";

    ASSERT_EQ(create_seeded_dir(seed.c_str(), dir.c_str()), 1);
    struct Entry {
        const char* name;
        int linked;
        const char* text;
    } entries[] = {
        {"kolvo.rc", 0, "300000\n"},
        {"standard.lrn", 0, "learned"},
        {"nbook.bin", 1, "book"},
        {"stb/2pieces.bin", 1, "tables"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(fs::is_symlink(dir / e.name), e.linked != 0);
        if (e.linked) {
            // read_symlink returns the stored target unresolved, so the link must hold the full
            // canonical path of the seed file.
            EXPECT_EQ(fs::read_symlink(dir / e.name), fs::canonical(seed / e.name));
        } else {
            EXPECT_NE(fs::status(dir / e.name).permissions() & fs::perms::owner_write, fs::perms::none);
        }
        EXPECT_EQ(read_file(dir / e.name), e.text);
    }
    // The table directory is the user's: tables written there replace links.
    EXPECT_FALSE(fs::is_symlink(dir / "stb"));
    EXPECT_NE(fs::status(dir / "stb").permissions() & fs::perms::owner_write, fs::perms::none);
    // An exact match: a created parent gives the owner everything and group and others nothing.
    EXPECT_EQ(fs::status(t.path / "home" / ".local").permissions() & fs::perms::all,
              fs::perms::owner_all);
    int count = 0;
    for (const auto& e : fs::directory_iterator(dir.parent_path())) count += e.exists();
    EXPECT_EQ(count, 1);  // no temporary tree left beside it

    // A directory that is already there is not overwritten.
    write_file(dir / "kolvo.rc", "mine\n");
    // The return value is 0 here as for a failure. The unchanged seed also shows that kolvo.rc was
    // a real copy, since write_file would have written through a link.
    EXPECT_EQ(create_seeded_dir(seed.c_str(), dir.c_str()), 0);
    EXPECT_EQ(read_file(dir / "kolvo.rc"), "mine\n");
    EXPECT_EQ(read_file(seed / "kolvo.rc"), "300000\n");

    // A seed that cannot be read leaves nothing behind.
    fs::path other = t.path / "other" / "kolvo";
    EXPECT_EQ(create_seeded_dir((t.path / "missing").c_str(), other.c_str()), 0);
    EXPECT_FALSE(fs::exists(other));
    // The parent directory is still created when seeding fails; is_empty would throw if it were
    // missing.
    EXPECT_TRUE(fs::is_empty(other.parent_path()));
    // Without write permission on stb, TempDir could not delete the file inside it.
    fs::permissions(seed / "stb", fs::perms::owner_all, fs::perm_options::add);
}

TEST(DataDir, OwnCopyReplacesALinkAndLeavesItsTargetAlone) {
    TempDir t;
    const fs::path installed = t.path / "installed";
    fs::path seed = installed / "seed.bin";
    write_file(seed, "installed");
    fs::permissions(seed, fs::perms::owner_read | fs::perms::group_read);
    fs::path link = t.path / "book.bin";
    fs::create_symlink(seed, link);
    fs::path relative = t.path / "relative.bin";
    // A relative target is resolved from the directory that holds the link, so this one reaches
    // the same seed file.
    fs::create_symlink("installed/seed.bin", relative);
    fs::path plain = t.path / "plain.bin";
    write_file(plain, "mine");
    fs::path dangling = t.path / "gone.bin";
    fs::create_symlink(installed / "nowhere", dangling);
    // Links Kolvo did not make: to a file elsewhere, or out of the installed
    // data by "..".
    fs::path victim = t.path / "victim";
    write_file(victim, "theirs");
    fs::path foreign = t.path / "foreign.bin";
    fs::create_symlink(victim, foreign);
    fs::path escaping = t.path / "escaping.bin";
    // The stored text begins with the installed path but resolves to the victim beside it, so
    // comparing prefixes of the raw text would take it for installed data.
    fs::create_symlink(installed / ".." / "victim", escaping);
    fs::path device = t.path / "device.bin";
    fs::create_symlink("/dev/zero", device);

    // A result of 1 also covers paths that need no work, such as a missing file or a foreign link.
    // The exists column follows links, which is why the dangling one has exists 0 and still_link
    // 1.
    struct Case {
        fs::path path;
        int ok;
        int exists;
        int still_link;
        const char* text;
    } cases[] = {
        {link, 1, 1, 0, "installed"},   {relative, 1, 1, 0, "installed"},
        {plain, 1, 1, 0, "mine"},       {t.path / "missing.bin", 1, 0, 0, ""},
        {dangling, 0, 0, 1, ""},        {foreign, 1, 1, 1, "theirs"},
        {escaping, 1, 1, 1, "theirs"},  {device, 1, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(own_copy(c.path.c_str(), installed.c_str()), c.ok);
        EXPECT_EQ(fs::is_symlink(c.path), c.still_link != 0);
        EXPECT_EQ(fs::exists(c.path), c.exists != 0);
        // The device row has no text because /dev/zero never ends and reading it would not return.
        if (c.exists && c.text) {
            EXPECT_EQ(read_file(c.path), c.text);
        }
    }
    // Without the installed data no link is Kolvo's.
    fs::path other = t.path / "other.bin";
    // The target is the same seed file that was copied for the first row; only the null installed
    // directory makes the outcome differ.
    fs::create_symlink(seed, other);
    EXPECT_EQ(own_copy(other.c_str(), nullptr), 1);
    EXPECT_TRUE(fs::is_symlink(other));
    // The copy is writable, and writing it leaves the installed file as it was.
    std::ofstream(link) << "learned";
    EXPECT_EQ(read_file(link), "learned");
    EXPECT_EQ(read_file(seed), "installed");
    EXPECT_EQ(read_file(victim), "theirs");
    int count = 0;
    // Looks for leftover working files, whose names would contain ".own.", next to the links.
    for (const auto& e : fs::directory_iterator(t.path)) count += e.path().string().find(".own.") != std::string::npos;
    EXPECT_EQ(count, 0);
}
