// Files written whole: a temporary of the process beside the target, replaced or linked to a free
// number once complete, discarded one by one or all at once from a signal handler.

#include "test_support.h"
#include "whole_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so an empty result alone
// does not tell a missing file from an empty one. Links are followed.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Uses up the descriptor: it is closed even when the write fell short, so no caller may write to
// it or close it again. A negative descriptor makes both calls fail and gives false, which lets a
// test pass the result of open() straight in.
bool write_all(int fd, const std::string& text) {
    bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && whole;
}

// The temporaries, by the name all of them begin with.
std::set<std::string> temporaries_in(const fs::path& folder) {
    // The leading dot matters: a published name such as taviro-0001.png does not count as a
    // temporary.
    std::set<std::string> names;
    for (const std::string& name : names_in(folder))
        if (name.starts_with(".taviro-"))
            names.insert(name);
    return names;
}

class WholeFile : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT too, which returns early from the test body. remove_all deletes
    // links themselves and not what they lead to, so a link to /dev/null or to a terminal is
    // harmless here.
    void TearDown() override { fs::remove_all(dir); }
    const fs::path dir = scratch_folder("whole-file");
};

TEST_F(WholeFile, ReplacesTheTargetOnlyOnceWholeAndTheLinkThereWithIt) {
    // Each case is a state of the target's name before the write. In all four the name must end as
    // a regular file with the new text, and a link must not be written through.
    const struct {
        const char* what;
        void (*before)(const fs::path& dir); // what lies at dir/target
    } cases[] = {
        {"no file", [](const fs::path&) {}},
        {"a file", [](const fs::path& d) { put_file(d / "target", "the old text\n"); }},
        {"a link to a file",
         [](const fs::path& d) {
             put_file(d / "linked", "the linked file's\n");
             fs::create_symlink("linked", d / "target");
         }},
        {"a dangling link", [](const fs::path& d) { fs::create_symlink("nowhere", d / "target"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the folder, so that "linked" of the third case is gone before the fourth; the
        // checks at the end of the loop go by which names exist.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.before(dir);
        // Empty both for no file and for the dangling link, so the comparisons below also hold
        // while the target still has no text.
        std::string before = contents(dir / "target");
        std::set<std::string> names = names_in(dir);
        pc::WholeFile file;
        int fd = file.open((dir / "target").string());
        ASSERT_GE(fd, 0) << std::strerror(errno);
        // Copied into a path of its own, because the name is needed again after replace() to see
        // that the temporary is gone.
        fs::path writing = file.writing();
        EXPECT_EQ(writing.parent_path(), dir);
        EXPECT_EQ(contents(dir / "target"), before);
        ASSERT_TRUE(write_all(fd, "the new text\n"));
        EXPECT_EQ(contents(dir / "target"), before);
        ASSERT_TRUE(file.replace()) << std::strerror(errno);
        EXPECT_EQ(contents(dir / "target"), "the new text\n");
        // symlink_status looks at the name itself. Plain status would follow a link left in place
        // and report a regular file there too.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "target")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(writing)));
        // The target's name is the only one that may be new. Where it was there before, the insert
        // changes nothing and the folder must hold exactly the names it began with.
        names.insert("target");
        EXPECT_EQ(names_in(dir), names);
        if (fs::exists(dir / "linked")) {
            EXPECT_EQ(contents(dir / "linked"), "the linked file's\n");
        }
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
}

TEST_F(WholeFile, TemporariesAreNewNamesOfOneLengthOfTheirOwnProcess) {
    // The third name has 255 bytes, the longest a name may be on the usual Linux file systems. A
    // temporary named after its target with something added would not fit, so this case fails
    // unless temporaries have names independent of the target.
    const std::string targets[] = {"a", "taviro.conf", std::string(255, 'n'), "run.mp4"};
    std::set<std::string> seen;
    std::size_t length = 0;
    for (const std::string& name : targets) {
        SCOPED_TRACE(name.size());
        pc::WholeFile file;
        int fd = file.open((dir / name).string());
        ASSERT_GE(fd, 0) << std::strerror(errno);
        std::string writing = fs::path(file.writing()).filename();
        // insert reports false for a name already in the set, so a name used twice fails here even
        // though the earlier temporary is long gone.
        EXPECT_TRUE(seen.insert(writing).second) << writing;
        char pid[16];
        // Eight hex digits with leading zeros: process 4242 gives 00001092.
        std::snprintf(pid, sizeof pid, "%08x", static_cast<unsigned>(getpid()));
        EXPECT_NE(writing.find(pid), std::string::npos) << writing;
        // Zero marks the first round, which has no earlier length to compare with.
        if (length) {
            EXPECT_EQ(writing.size(), length);
        }
        length = writing.size();
        ASSERT_TRUE(write_all(fd, name));
        ASSERT_TRUE(file.replace()) << std::strerror(errno);
        EXPECT_EQ(contents(dir / name), name);
    }
    EXPECT_EQ(temporaries_in(dir), std::set<std::string>{});
}

TEST_F(WholeFile, GivesANewFileTheModeTheUmaskAllows) {
    // A mask of 027 must give 0640, 077 must give 0600 and 0 the full 0666. From the second round
    // on, shot.png exists with the mode of the round before, which must not carry over to the new
    // file.
    for (mode_t mask : {022, 077, 002, 027, 0}) {
        SCOPED_TRACE(mask);
        // The umask belongs to the whole process, so it is changed only around open() and restored
        // before the first assertion that could leave the test. The mode therefore has to be right
        // from open() on; by replace() the mask is the old one again.
        mode_t old = umask(mask);
        pc::WholeFile file;
        int fd = file.open((dir / "shot.png").string());
        umask(old);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_TRUE(write_all(fd, "x"));
        ASSERT_TRUE(file.replace());
        struct stat status {};
        ASSERT_EQ(stat((dir / "shot.png").c_str(), &status), 0);
        // 07777 keeps the setuid, setgid and sticky bits in the comparison, so none of them may be
        // set either.
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
    }
}

TEST_F(WholeFile, SkipsAStaleFileOrLinkUnderTheNextNameUntouched) {
    std::string first;
    {
        pc::WholeFile file;
        ASSERT_GE(file.open((dir / "target").string()), 0);
        first = fs::path(file.writing()).filename();
    }
    // The names that follow, as the last one shows them: the counter is the last eight digits.
    std::size_t digits = first.size() - 4 - 8;
    // A name ending in 0000002a.tmp gives 42, so the names blocked below end in 0000002b, 0000002c
    // and 0000002d.
    unsigned counter = static_cast<unsigned>(std::stoul(first.substr(digits, 8), nullptr, 16));
    std::vector<std::string> stale;
    for (unsigned next = counter + 1; next <= counter + 3; ++next) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", next);
        stale.push_back(first.substr(0, digits) + hex + ".tmp");
    }
    // Three obstacles in the order the counter meets them: a plain file, a link to nothing and a
    // link to an existing file. Each would show a different slip: text overwritten, a file created
    // through the link, or a linked file emptied.
    put_file(dir / stale[0], "stale\n");
    fs::create_symlink(dir / "led-to", dir / stale[1]);
    fs::create_symlink("led-to-as-well", dir / stale[2]);
    put_file(dir / "led-to-as-well", "kept\n");
    pc::WholeFile file;
    int fd = file.open((dir / "target").string());
    ASSERT_GE(fd, 0) << std::strerror(errno);
    for (const std::string& name : stale)
        EXPECT_NE(fs::path(file.writing()).filename(), name);
    ASSERT_TRUE(write_all(fd, "new\n"));
    ASSERT_TRUE(file.replace());
    EXPECT_EQ(contents(dir / stale[0]), "stale\n");
    EXPECT_FALSE(fs::exists(dir / "led-to"));
    EXPECT_EQ(contents(dir / "led-to-as-well"), "kept\n");
    EXPECT_EQ(contents(dir / "target"), "new\n");
}

TEST_F(WholeFile, DiscardLeavesTheTargetAsItWas) {
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        // Does nothing when the target is absent, so the first round needs no special case.
        fs::remove(dir / "target");
        if (existed)
            put_file(dir / "target", "kept\n");
        {
            pc::WholeFile file;
            int fd = file.open((dir / "target").string());
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(write_all(fd, "never published\n"));
            file.discard();
            // writing() still names the temporary after discard(), which is what makes this check
            // possible.
            EXPECT_FALSE(fs::exists(file.writing()));
        }
        {
            pc::WholeFile dropped; // unfinished when it goes
            ASSERT_GE(dropped.open((dir / "target").string()), 0);
        }
        // Fails both ways: if an unfinished write created the target, and if discarding removed
        // one that was there.
        EXPECT_EQ(fs::exists(dir / "target"), existed);
        if (existed) {
            EXPECT_EQ(contents(dir / "target"), "kept\n");
        }
        EXPECT_EQ(temporaries_in(dir), std::set<std::string>{});
    }
}

// A signal can arrive in the middle of any code, so whatever is called from here has to keep to
// async-signal-safe functions. C linkage matches the type of handler that sigaction expects.
extern "C" void discard_all(int) {
    pc::discard_unfinished_files();
}

TEST_F(WholeFile, ASignalHandlerDiscardsEveryUnfinishedFileAndNothingPublished) {
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Non-blocking, a reading end opens at once without a writer, and from then on the writing end
    // has someone to write to.
    int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    struct sigaction action {
    }, old{};
    action.sa_handler = discard_all;
    sigaction(SIGUSR1, &action, &old);
    // Three fates at the moment of the signal: files[0] is published, files[1] and files[2] are
    // unfinished, and in_place writes straight into the FIFO.
    pc::WholeFile files[3], in_place;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(write_all(files[i].open((dir / std::to_string(i)).string()), "text\n"));
    ASSERT_TRUE(files[0].replace());
    ASSERT_TRUE(write_all(in_place.open((dir / "fifo").string()), "text\n"));
    // One temporary each for files[1] and files[2]; the FIFO has none.
    EXPECT_EQ(temporaries_in(dir).size(), 2u);
    // raise returns only after the handler has run in this thread, so the folder can be checked
    // right after it.
    std::raise(SIGUSR1);
    sigaction(SIGUSR1, &old, nullptr);
    close(reader);
    EXPECT_EQ(temporaries_in(dir), std::set<std::string>{});
    // The names 1 and 2 were never published, and the FIFO must outlive the discarding although
    // its WholeFile was unfinished too.
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"0", "fifo"}));
    EXPECT_EQ(fs::status(dir / "fifo").type(), fs::file_type::fifo);
}

TEST_F(WholeFile, NumbersTakeTheFirstFreeReplacingNothingAndFollowingNoLink) {
    fs::create_directories(dir / "shots");
    // Numbers 1, 2 and 4 are taken by a file, a dangling link and a link to a file. The first shot
    // must get 0003, and the second must pass 0003 and 0004 to reach 0005.
    put_file(dir / "shots" / "taviro-0001.png", "the user's own\n");
    fs::create_symlink(dir / "nowhere.png", dir / "shots" / "taviro-0002.png");
    fs::create_symlink("taviro-0001.png", dir / "shots" / "taviro-0004.png");
    std::vector<std::string> saved;
    for (int shot = 0; shot < 2; ++shot) {
        pc::WholeFile file;
        // No target is named here, only the folder; publish_numbered() picks the name later and
        // hands the full path back through its last argument.
        int fd = file.open_in((dir / "shots").string());
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_TRUE(write_all(fd, "shot " + std::to_string(shot)));
        std::string published;
        ASSERT_TRUE(file.publish_numbered("taviro", ".png", published)) << std::strerror(errno);
        saved.push_back(published);
        EXPECT_EQ(contents(published), "shot " + std::to_string(shot));
    }
    EXPECT_EQ(saved, (std::vector<std::string>{dir / "shots" / "taviro-0003.png",
                                               dir / "shots" / "taviro-0005.png"}));
    EXPECT_EQ(contents(dir / "shots" / "taviro-0001.png"), "the user's own\n");
    EXPECT_FALSE(fs::exists(dir / "nowhere.png"));
    EXPECT_EQ(temporaries_in(dir / "shots"), std::set<std::string>{});
}

TEST_F(WholeFile, NumbersAllTakenSayEexistAndLeaveNothing) {
    fs::create_directories(dir / "shots");
    put_file(dir / "shots" / "shot-0001.jpg", "first\n");
    // Hard links fill every four-digit number with names of one single file, so a write into any
    // of them would show in shot-9999.jpg at the end.
    for (int n = 2; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "shot-%04d.jpg", n);
        fs::create_hard_link(dir / "shots" / "shot-0001.jpg", dir / "shots" / name);
    }
    {
        pc::WholeFile file;
        int fd = file.open_in((dir / "shots").string());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(write_all(fd, "last\n"));
        std::string published;
        EXPECT_FALSE(file.publish_numbered("shot", ".jpg", published));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(published, "");
    }
    // Counted after the WholeFile has gone out of scope: one more name would be a temporary left
    // behind or a number past 9999.
    EXPECT_EQ(names_in(dir / "shots").size(), 9999u);
    EXPECT_EQ(contents(dir / "shots" / "shot-9999.jpg"), "first\n");
}

// Only FIFOs of the test's own: a fault here would rename over a device of the machine.
TEST_F(WholeFile, ATargetThatIsNoRegularFileIsWrittenInPlaceAndNeverRemoved) {
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir / "link");
    // The reading end first, so that opening the writing end does not wait.
    int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const struct {
        const char* name;
        bool publish;
    } cases[] = {{"fifo", true}, {"fifo", false}, {"link", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(c.publish ? ", published" : ", discarded"));
        {
            pc::WholeFile file;
            int fd = file.open((dir / c.name).string());
            ASSERT_GE(fd, 0) << std::strerror(errno);
            // The path given is written itself, with no temporary beside it; for the link it stays
            // the link's path.
            EXPECT_EQ(file.writing(), (dir / c.name).string());
            ASSERT_TRUE(write_all(fd, "straight\n"));
            if (c.publish)
                EXPECT_TRUE(file.replace());
            else
                file.discard();
        }
        // status follows links, so the third case also checks that the link still leads to the
        // FIFO.
        EXPECT_EQ(fs::status(dir / c.name).type(), fs::file_type::fifo);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    char got[64] = "";
    // Three writes of 9 bytes make 27. The discarded case counts as well, since bytes sent into a
    // FIFO cannot be taken back.
    EXPECT_EQ(read(reader, got, sizeof got), 27);
    EXPECT_EQ(std::string(got, 27), "straight\nstraight\nstraight\n");
    close(reader);
    // With no one to read it, the open fails at once instead of waiting for a reader (a wait
    // would end the test by the alarm).
    pc::WholeFile unread;
    alarm(10);
    EXPECT_LT(unread.open((dir / "fifo").string()), 0);
    EXPECT_EQ(errno, ENXIO);
    alarm(0);
    fs::create_directories(dir / "folder");
    pc::WholeFile folder;
    EXPECT_LT(folder.open((dir / "folder").string()), 0);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(temporaries_in(dir), std::set<std::string>{});
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"fifo", "link", "folder"}));
}

// Every kind of file that can stand at a target, each of the test's own: a terminal (a pseudo
// terminal's far end), /dev/null, /dev/full, a socket and a node of another character device.
TEST_F(WholeFile, OnlyATerminalDevNullAndDevFullOfTheDevicesAreWrittenInPlace) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // grantpt and unlockpt must come before the far end can be opened.
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0) << std::strerror(errno);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    fs::create_symlink(ptsname(terminal), dir / "terminal");
    fs::create_symlink("/dev/null", dir / "null");
    fs::create_symlink("/dev/full", dir / "full");
    int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (dir / "socket").c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // /dev/zero's numbers, which takes and drops what is written, were the rule to fail.
    bool device = mknod((dir / "zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    const struct {
        const char* name;
        int error; // 0: written in place
    } cases[] = {{"terminal", 0}, {"null", 0}, {"full", 0}, {"socket", ENOTSUP}, {"zero", ENOTSUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "zero" && !device)
            continue; // where no device node may be made
        pc::WholeFile file;
        alarm(10);
        errno = 0;
        int fd = file.open((dir / c.name).string());
        alarm(0);
        EXPECT_EQ(fd < 0 ? errno : 0, c.error) << std::strerror(errno);
        if (fd >= 0) {
            EXPECT_EQ(file.writing(), (dir / c.name).string());
            // The descriptor must block again once it is open, or a slow terminal could refuse
            // part of the text with EAGAIN.
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            // /dev/full opens like the others but fails each write with ENOSPC, so this is the one
            // case where write_all has to report false.
            EXPECT_EQ(write_all(fd, "straight\n"), std::string(c.name) != "full");
            EXPECT_TRUE(file.replace());
        }
    }
    // Zeroed, and read one byte short of its size, so that the text always ends in a null
    // character.
    char got[64] = "";
    EXPECT_GT(read(terminal, got, sizeof got - 1), 0);
    // Only the start is compared, because a terminal may turn the newline into a carriage return
    // and a newline.
    EXPECT_THAT(got, ::testing::StartsWith("straight"));
    close(terminal);
    close(listening);
    EXPECT_EQ(temporaries_in(dir), std::set<std::string>{});
    EXPECT_TRUE(fs::is_symlink(dir / "null"));
    EXPECT_TRUE(fs::is_socket(dir / "socket"));
}

TEST_F(WholeFile, AFollowedLinkKeepsItsPlaceAndItsFileIsReplaced) {
    fs::create_directories(dir / "dotfiles");
    fs::create_directories(dir / "config" / "taviro");
    const struct {
        const char* what;
        fs::path link;      // what config/taviro/taviro.conf is
        fs::path file;      // where the text goes
        const char* before; // nullptr: the file is new
    } cases[] = {
        {"no link", "", dir / "config" / "taviro" / "taviro.conf", "old\n"},
        {"a relative link", "../../dotfiles/taviro.conf", dir / "dotfiles" / "taviro.conf",
         "old\n"},
        {"an absolute link", dir / "dotfiles" / "taviro.conf", dir / "dotfiles" / "taviro.conf",
         "old\n"},
        {"a link to a link", "../../dotfiles/second", dir / "dotfiles" / "taviro.conf", "old\n"},
        {"a link to nothing yet", dir / "dotfiles" / "new.conf", dir / "dotfiles" / "new.conf",
         nullptr},
    };
    fs::create_symlink("taviro.conf", dir / "dotfiles" / "second");
    const fs::path conf = dir / "config" / "taviro" / "taviro.conf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the link itself and not its file, which goes on the next line. In the first case
        // both are the same path and the second call finds nothing.
        fs::remove(conf);
        fs::remove(c.file);
        if (!c.link.empty())
            fs::create_symlink(c.link, conf);
        if (c.before)
            put_file(c.file, c.before);
        pc::FileTarget target;
        ASSERT_TRUE(target.aim(conf.string(), pc::Links::followed));
        // The path may still contain the steps of a relative link, such as
        // config/taviro/../../dotfiles/taviro.conf, so it is normalised before the comparison.
        EXPECT_EQ(fs::path(target.path()).lexically_normal(), c.file) << target.path();
        ASSERT_TRUE(pc::write_whole_file(target, "scaling = sharp\n", 16));
        EXPECT_EQ(contents(c.file), "scaling = sharp\n");
        if (!c.link.empty()) {
            ASSERT_TRUE(fs::is_symlink(conf));
            EXPECT_EQ(fs::read_symlink(conf), c.link);
        }
        // Both folders are checked, since a temporary could have been left beside the link or
        // beside the file it leads to.
        EXPECT_EQ(temporaries_in(dir / "dotfiles"), std::set<std::string>{});
        EXPECT_EQ(temporaries_in(dir / "config" / "taviro"), std::set<std::string>{});
    }
    EXPECT_TRUE(fs::is_symlink(dir / "dotfiles" / "second"));
}

TEST_F(WholeFile, AnyOrderOfTwoWritesLeavesOneWholeText) {
    const std::string longer = "# a longer text\nwindow = 1920x1080\nfullscreen = yes\n";
    const std::string shorter = "window = 640x480\n";
    for (bool longer_first : {true, false}) {
        SCOPED_TRACE(longer_first);
        pc::FileTarget target;
        ASSERT_TRUE(target.aim((dir / "taviro.conf").string(), pc::Links::followed));
        pc::WholeFile a, b;
        int fa = a.open(target), fb = b.open(target);
        ASSERT_GE(fa, 0);
        ASSERT_GE(fb, 0);
        // Compares the texts of the two names, not the pointers.
        EXPECT_STRNE(a.writing(), b.writing());
        ASSERT_TRUE(write_all(fa, longer));
        ASSERT_TRUE(write_all(fb, shorter));
        // The text of the later replace() must stand alone. When the shorter one comes last,
        // nothing of the longer may remain behind it.
        pc::WholeFile& last = longer_first ? b : a;
        ASSERT_TRUE((longer_first ? a : b).replace());
        ASSERT_TRUE(last.replace());
        EXPECT_EQ(contents(dir / "taviro.conf"), longer_first ? shorter : longer);
    }
}

TEST_F(WholeFile, TwoProcessesWritingTogetherLeaveOnlyWholeTexts) {
    const std::string texts[] = {std::string(3000, 'a') + "\n", std::string(20, 'b') + "\n"};
    pc::FileTarget target;
    // Aimed once before the fork, so both children inherit the same target and contend for one
    // name.
    ASSERT_TRUE(target.aim((dir / "taviro.conf").string(), pc::Links::followed));
    pid_t writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i] = fork();
        ASSERT_GE(writers[i], 0);
        if (writers[i] == 0) {
            // The child leaves through _exit, so it never returns into the test framework, where
            // its own TearDown would delete the folder under the other processes.
            for (int round = 0; round < 300; ++round)
                if (!pc::write_whole_file(target, texts[i].data(), texts[i].size()))
                    _exit(1);
            _exit(0);
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int running = 2, failed = 0;
    while (running && std::chrono::steady_clock::now() < deadline) {
        std::string seen = contents(dir / "taviro.conf");
        // An empty text is let pass because the file does not exist until the first replace.
        // Anything else that is not exactly one of the two texts is a half-written or mixed file.
        if (!seen.empty() && seen != texts[0] && seen != texts[1])
            ++failed;
        for (pid_t& writer : writers) {
            int status = 0;
            // With WNOHANG, waitpid gives 0 while the child still runs. A writer that has ended is
            // set to 0 in the array itself, so it is not waited for twice.
            if (writer > 0 && waitpid(writer, &status, WNOHANG) == writer) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                writer = 0;
                --running;
            }
        }
    }
    // Only writers past the deadline still have a positive number. The check is needed, as kill
    // with 0 would signal the test's whole process group.
    for (pid_t writer : writers)
        if (writer > 0) {
            kill(writer, SIGKILL);
            waitpid(writer, nullptr, 0);
        }
    EXPECT_EQ(running, 0) << "the writers did not end in time";
    EXPECT_EQ(failed, 0);
    std::string last = contents(dir / "taviro.conf");
    EXPECT_TRUE(last == texts[0] || last == texts[1]) << last.size();
    EXPECT_EQ(temporaries_in(dir), std::set<std::string>{});
}

TEST_F(WholeFile, ANameTooLongForAPathIsRefused) {
    pc::FileTarget target;
    // The file's name alone is as long as the limit, so with the folder before it the path must
    // exceed it.
    EXPECT_FALSE(target.aim((dir / std::string(pc::whole_file_path_max, 'x')).string(),
                            pc::Links::replaced));
    EXPECT_EQ(errno, ENAMETOOLONG);
    pc::WholeFile file;
    // The folder of the target does not exist, so there is no place for a temporary beside it.
    EXPECT_LT(file.open((dir / "missing" / "target").string()), 0);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
