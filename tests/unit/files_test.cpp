// Opening the engine's files: what stands at a name decides what may be
// opened, and nothing waits on a FIFO or a device or writes through a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace {

// Each test runs inside its own temporary directory, so the bare names used below resolve there.
// SetUp fills it with one entry of each kind, all rebuilt for the next test, so a test may replace
// them freely.
class Files : public ::testing::Test {
protected:
    char old_dir[4096];
    // mkdtemp overwrites the trailing X's in place, which needs a writable array; TearDown reads
    // the finished name from it.
    char dir[64];

    void SetUp() override {
        ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
        std::snprintf(dir, sizeof dir, "/tmp/kolvo_files_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        write("victim", "theirs");
        write("regular", "mine");
        ASSERT_EQ(symlink("victim", "link"), 0);
        // Nothing creates "nowhere", so its later appearance would mean that an open had followed
        // this link.
        ASSERT_EQ(symlink("nowhere", "dangling"), 0);
        ASSERT_EQ(mkfifo("fifo", 0666), 0);
        ASSERT_EQ(symlink("/dev/zero", "device"), 0);
        ASSERT_EQ(mkdir("directory", 0777), 0);
        // A hard link needs an existing target, so "victim" is written first; both names then
        // share one inode with a link count of 2.
        ASSERT_EQ(link("victim", "hardlink"), 0);
    }
    void TearDown() override {
        // Step out before the removal, so that the process is not left in a deleted working
        // directory.
        ASSERT_EQ(chdir(old_dir), 0);
        const std::string rm = std::string("rm -rf ") + dir;
        ASSERT_EQ(std::system(rm.c_str()), 0);
    }
    static void write(const char* name, const char* text) {
        FILE* f = std::fopen(name, "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    // Reads from the current offset until end of file or an error and leaves fd open; the caller
    // closes it.
    static std::string text_of(int fd) {
        std::string s;
        char buf[64];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
        return s;
    }
    // Follows links, and gives "(none)" for a name that cannot be opened, which keeps it distinct
    // from an empty file.
    static std::string contents(const char* name) {
        const int fd = ::open(name, O_RDONLY);
        if (fd < 0) return "(none)";
        std::string s = text_of(fd);
        ::close(fd);
        return s;
    }
};

// Expected outcome: the text read, or the reason given ("" with ENOENT).
struct Case {
    const char* name;
    const char* read;      // open_regular_file(O_RDONLY)
    const char* in_place;  // open_in_place without creating
};

TEST_F(Files, WhatStandsAtTheNameDecides) {
    const Case cases[] = {
        {"regular", "mine", "mine"},
        {"link", "theirs", "is a symbolic link"},
        {"dangling", "", "is a symbolic link"},
        {"fifo", "is a FIFO", "is a FIFO"},
        {"device", "is a character device", "is a symbolic link"},
        {"directory", "is a directory", "is a directory"},
        {"hardlink", "theirs", "has other hard links"},
        {"missing", "", ""},
    };
    // Closes a valid descriptor after reading it. On failure it looks at errno, so it has to run
    // before another call can change that.
    const auto outcome = [](int fd, const char* why) {
        if (fd >= 0) {
            std::string s = text_of(fd);
            ::close(fd);
            return s;
        }
        return std::string(errno == ENOENT ? "" : why);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char why[96] = "";
        int fd = open_regular_file(c.name, O_RDONLY, why, sizeof why);
        EXPECT_EQ(outcome(fd, why), c.read);
        // outcome has closed fd, but its value still tells success from failure. A non-empty
        // expectation here means a refusal by kind, as for "fifo"; "dangling" and "missing" fail
        // with ENOENT instead.
        if (fd < 0 && *c.read) {
            EXPECT_EQ(errno, EINVAL);
        }
        fd = open_in_place(c.name, 0, why, sizeof why);
        EXPECT_EQ(outcome(fd, why), c.in_place);
        // A descriptor opened for writing is a blocking one.
        if (fd >= 0) {
            // Opened afresh because outcome closed the first descriptor.
            fd = open_in_place(c.name, 0, why, sizeof why);
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            ::close(fd);
        }
    }
    // Creating in place makes a missing file, but nothing through a link.
    char why[96];
    // This follows the loop because the last row needs "missing" to be absent.
    int fd = open_in_place("missing", 1, why, sizeof why);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(open_in_place("dangling", 1, why, sizeof why), -1);
    EXPECT_STREQ(why, "is a symbolic link");
    EXPECT_EQ(access("nowhere", F_OK), -1);
    EXPECT_EQ(contents("victim"), "theirs");

    // A plain blocking open of a FIFO for reading would hang here, since no writer exists.
    FILE* f = open_data_file("fifo", why, sizeof why);
    EXPECT_EQ(f, nullptr);
    f = open_data_file("regular", why, sizeof why);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'm');
    std::fclose(f);
}

TEST_F(Files, NewFilesReplaceWhatStoodThereWithoutWritingThroughIt) {
    // "directory" is left out because it cannot be replaced; its refusal is checked after the
    // loop.
    for (const char* name : {"regular", "link", "dangling", "fifo", "device", "hardlink", "missing"}) {
        SCOPED_TRACE(name);
        char why[96];
        const int fd = create_new_file(name, 0600, why, sizeof why);
        ASSERT_GE(fd, 0) << why;
        EXPECT_EQ(::write(fd, "new", 3), 3);
        ::close(fd);
        struct stat st;
        // lstat looks at the name itself, so a surviving symbolic link would fail the regular file
        // check. A link count of 1 shows that "hardlink" no longer shares the inode of "victim".
        ASSERT_EQ(lstat(name, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(contents(name), "new");
    }
    EXPECT_EQ(contents("victim"), "theirs");
    EXPECT_EQ(access("nowhere", F_OK), -1);
    char why[96];
    EXPECT_EQ(create_new_file("directory", 0600, why, sizeof why), -1);
    EXPECT_STREQ(why, "cannot be created (Is a directory)");
    // Here the parent directory is what is missing, and errno must still say so after the call.
    EXPECT_EQ(create_new_file("none/file", 0600, why, sizeof why), -1);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
