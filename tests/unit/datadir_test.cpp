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
        char tmpl[] = "/tmp/kolvo-datadir-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};

void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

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
        char out[256];
        EXPECT_EQ(user_data_dir(c.xdg, c.home, out, sizeof out), c.ok) << c.dir;
        EXPECT_STREQ(out, c.dir);
    }
    char small[10];
    EXPECT_EQ(user_data_dir(nullptr, "/home/ann", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

TEST(DataDir, InstalledDataIsFoundBesideTheExecutable) {
    TempDir t;
    fs::create_directories(t.path / "bin");
    char out[4096];
    std::string exe = (t.path / "bin" / "kolvo").string();
    EXPECT_EQ(installed_data_dir(exe.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    // The data lie where the install layout puts them relative to the program.
    fs::path data = t.path / "bin" / KOLVO_DATA_REL;
    fs::create_directories(data);
    ASSERT_EQ(installed_data_dir(exe.c_str(), out, sizeof out), 1);
    EXPECT_EQ(fs::path(out), fs::canonical(data));
    EXPECT_EQ(installed_data_dir("kolvo", out, sizeof out), 0);
    EXPECT_EQ(installed_data_dir(nullptr, out, sizeof out), 0);
}

TEST(DataDir, SeedingCopiesTheTreeWritableAndNeverHalfway) {
    TempDir t;
    fs::path seed = t.path / "seed";
    write_file(seed / "kolvo.rc", "300000\n");
    write_file(seed / "stb" / "2pieces.bin", "tables");
    fs::permissions(seed / "kolvo.rc", fs::perms::owner_read | fs::perms::group_read);
    fs::path dir = t.path / "home" / ".local" / "share" / "kolvo";

    ASSERT_EQ(create_seeded_dir(seed.c_str(), dir.c_str()), 1);
    EXPECT_EQ(read_file(dir / "kolvo.rc"), "300000\n");
    EXPECT_EQ(read_file(dir / "stb" / "2pieces.bin"), "tables");
    EXPECT_NE(fs::status(dir / "kolvo.rc").permissions() & fs::perms::owner_write,
              fs::perms::none);
    EXPECT_EQ(fs::status(t.path / "home" / ".local").permissions() & fs::perms::all,
              fs::perms::owner_all);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.parent_path())) entries += e.exists();
    EXPECT_EQ(entries, 1);  // no temporary copy left beside it

    // A directory that is already there is not overwritten.
    write_file(dir / "kolvo.rc", "mine\n");
    EXPECT_EQ(create_seeded_dir(seed.c_str(), dir.c_str()), 0);
    EXPECT_EQ(read_file(dir / "kolvo.rc"), "mine\n");

    // A seed that cannot be read leaves nothing behind.
    fs::path other = t.path / "other" / "kolvo";
    EXPECT_EQ(create_seeded_dir((t.path / "missing").c_str(), other.c_str()), 0);
    EXPECT_FALSE(fs::exists(other));
    EXPECT_TRUE(fs::is_empty(other.parent_path()));
}
