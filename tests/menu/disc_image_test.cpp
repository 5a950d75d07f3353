// The setup screen's verdict on candidate files: real ISO 9660 images made by xorriso, and
// the ways an image or a path goes wrong, each with its code and the line the player reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "config/mrvcfg_test.h"
#include "iso_image.h"
#include "menu/disc_image.h"
#include "menu/setup.h"

namespace mrvtest {
namespace {

using mrvmenu::SetupNow;

struct Case {
  const char* label;
  std::function<std::string(const TempDir&)> make;  // the candidate path
  uint32_t code;
  std::string headline;  // "" for usable images: "Found: <name> (<size>)" is checked instead
  std::string detail;    // "" : the path itself
};

std::string Good(const TempDir& dir, const std::string& name = "good.iso") {
  return BuildIso(dir, name, GameFiles());
}

// A good image whose volume ends just past 4 GiB, as a sparse file.
std::string Big(const TempDir& dir, int64_t missing_bytes) {
  std::string path = Good(dir, "big.iso");
  const uint32_t sectors = (1u << 21) + 16;  // 4 GiB + 32 KiB
  PutBothEndian(path, kVolumeSectors, sectors);
  Resize(path, uint64_t(sectors) * kIsoSector - missing_bytes);
  return path;
}

const std::string kNoVolumeDetail =
    "A disc image is an .iso (or a .bin / .img with 2048-byte sectors) dumped from the game disc.";

const Case kCases[] = {
    {"a good image", [](const TempDir& d) { return Good(d); }, 0, "", ""},
    {"upper-case drive, forward slash, no blanks",
     [](const TempDir& d) {
       return BuildIso(d, "plain.iso", GameFiles("VER=1\nBOOT2=CDROM0:/slus_318.52\n"));
     },
     0, "", ""},
    {"root directory beyond 4 GiB",
     [](const TempDir& d) {
       std::string p = Good(d, "far.iso");
       MoveRoot(p, (1u << 21) + 100, false);
       return p;
     },
     0, "Found: far.iso (4.0 GB)", ""},
    {"root directory with an empty sector after its records",
     [](const TempDir& d) {
       std::string p = Good(d, "padded.iso");
       MoveRoot(p, 400, true);
       return p;
     },
     0, "", ""},
    {"an image over 4 GiB whose volume says so", [](const TempDir& d) { return Big(d, 0); }, 0,
     "Found: big.iso (4.0 GB)", ""},
    {"an image over 4 GiB one sector short", [](const TempDir& d) { return Big(d, 2048); }, 9,
     "big.iso is Morvane Ardent but incomplete (truncated, or a bad dump)", ""},
    {"cut short by one sector",
     [](const TempDir& d) {
       std::string p = Good(d, "cut.iso");
       Resize(p, std::filesystem::file_size(p) - 2048);
       return p;
     },
     9, "cut.iso is Morvane Ardent but incomplete (truncated, or a bad dump)", ""},
    {"boot file missing",
     [](const TempDir& d) { return BuildIso(d, "noboot.iso", {{"SYSTEM.CNF", kGameCnf}}); }, 9,
     "noboot.iso is Morvane Ardent but incomplete (truncated, or a bad dump)", ""},
    {"another game",
     [](const TempDir& d) {
       return BuildIso(d, "other.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLES_512.34;1\r\n"},
                                        {"SLES_512.34", BootFile()}});
     },
     8, "This is not Morvane Ardent (SLUS-31852): it boots SLES_512.34", ""},
    {"a boot line that names nothing",
     [](const TempDir& d) { return BuildIso(d, "blank.iso", GameFiles("BOOT2 =\r\nVER = 1.00\r\n")); },
     8, "This is not Morvane Ardent (SLUS-31852): it boots something else", ""},
    {"no SYSTEM.CNF",
     [](const TempDir& d) { return BuildIso(d, "data.iso", {{"README.TXT", "hello"}}); }, 7,
     "data.iso is not a PlayStation 2 disc (no SYSTEM.CNF)", ""},
    {"a PlayStation disc's boot line",
     [](const TempDir& d) {
       return BuildIso(d, "ps1.iso", GameFiles("BOOT = cdrom:\\SLUS_318.52;1\r\n"));
     },
     7, "ps1.iso is not a PlayStation 2 disc (no SYSTEM.CNF)", ""},
    {"raw 2352-byte sectors, mode 1", [](const TempDir& d) { return RawCopy(d, Good(d), 1); }, 6,
     "mode1.bin has raw 2352-byte sectors (.bin/.cue): convert it to an .iso with 2048-byte sectors", ""},
    {"raw 2352-byte sectors, mode 2", [](const TempDir& d) { return RawCopy(d, Good(d), 2); }, 6,
     "mode2.bin has raw 2352-byte sectors (.bin/.cue): convert it to an .iso with 2048-byte sectors", ""},
    {"no volume",
     [](const TempDir& d) {
       std::string p = d.File("random.iso");
       WriteFile(p, std::string(300 * 1024, 'x'));
       return p;
     },
     5, "random.iso is not a disc image (no ISO9660 volume)", kNoVolumeDetail},
    {"an empty file",
     [](const TempDir& d) {
       std::string p = d.File("empty.iso");
       WriteFile(p, "");
       return p;
     },
     5, "empty.iso is not a disc image (no ISO9660 volume)", kNoVolumeDetail},
    {"a directory",
     [](const TempDir& d) {
       std::filesystem::create_directory(d.File("folder.iso"));
       return d.File("folder.iso");
     },
     4, "folder.iso is not a file", ""},
    {"a FIFO (must not block)",
     [](const TempDir& d) {
       EXPECT_EQ(mkfifo(d.File("pipe.iso").c_str(), 0600), 0);
       return d.File("pipe.iso");
     },
     4, "pipe.iso is not a file", ""},
    {"a link loop",
     [](const TempDir& d) {
       std::filesystem::create_symlink(d.File("loop.iso"), d.File("loop.iso"));
       return d.File("loop.iso");
     },
     3, "Cannot read loop.iso: Too many levels of symbolic links", ""},
    {"a missing file", [](const TempDir& d) { return d.File("gone.iso"); }, 2, "No such file", ""},
    {"a file where a folder should be",
     [](const TempDir& d) { return Good(d) + "/inner.iso"; }, 2, "No such file", ""},
    {"a path with a line break",
     [](const TempDir& d) { return d.File("a\nb.iso"); }, 3,
     "Cannot use a?b.iso: its path holds a control character", ""},
    {"a path of 4096 characters",
     [](const TempDir& d) { return "/" + std::string(4095, 'a'); }, 3,
     "Cannot use " + std::string(4095, 'a') + ": its path is 4096 characters or longer",
     "Move the file to a shorter path."},
    {"a good image under a path the settings file cannot keep",
     [](const TempDir& d) {
       std::filesystem::create_directory(d.File("disc #2"));
       return BuildIso(d, "disc #2/good.iso", GameFiles());
     },
     3, "Cannot use good.iso: settings.ini cannot keep its path", ""},
};

class DiscImageTest : public ::testing::Test {
protected:
  void SetUp() override { mrvcfg::test::Reset(); }
  void TearDown() override { mrvcfg::test::Reset(); }
};

TEST_F(DiscImageTest, EachCandidateGetsItsCodeAndMessage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    std::string path = c.make(dir);
    mrvmenu::SetupFocusTaken();
    mrvmenu::SetupCandidate(path, false);
    const mrvmenu::SetupState& s = SetupNow();
    EXPECT_EQ(s.path, path);
    EXPECT_EQ(s.state, c.code) << s.headline;
    std::string headline = c.headline;
    if (headline.empty()) {
      int64_t kb = (static_cast<int64_t>(std::filesystem::file_size(path)) + 1023) / 1024;
      headline = "Found: " + path.substr(path.rfind('/') + 1) + " (" + std::to_string(kb) + " KB)";
    }
    EXPECT_EQ(s.headline, headline);
    if (!c.detail.empty()) {
      EXPECT_EQ(s.detail, c.detail);
    } else if (c.code != 3 || c.headline.find("settings.ini") == std::string::npos) {
      // Control characters show as "?" on the screen.
      std::string shown = path;
      for (char& ch : shown)
        if (ch == '\n') ch = '?';
      EXPECT_EQ(s.detail.substr(0, shown.size()), shown);
    }
    EXPECT_EQ(s.focus, c.code == 0 ? 1 : -1) << "a usable image focuses CONTINUE";
  }
}

// Root opens every file, so the check runs in a child that gives up root first.
TEST_F(DiscImageTest, UnreadableFile) {
  TempDir dir;
  std::string path = Good(dir, "locked.iso");
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    mrvmenu::SetupCandidate(path, false);
    std::string headline = SetupNow().headline;
    if (write(fds[1], headline.data(), headline.size()) < 0) _exit(3);
    _exit(SetupNow().state == 3 ? 0 : 1);
  }
  close(fds[1]);
  std::string headline;
  char buffer[256];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) headline.append(buffer, n);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(headline, "Cannot read locked.iso: Permission denied");
}

TEST_F(DiscImageTest, RememberedImageThatIsGone) {
  TempDir dir;
  mrvmenu::SetupCandidate(dir.File("old.iso"), true);
  EXPECT_EQ(SetupNow().state, 2u);
  EXPECT_EQ(SetupNow().headline, "The disc image set before is gone");
  EXPECT_EQ(SetupNow().detail, dir.File("old.iso") + " was moved or deleted. Choose it again.");
}

TEST(DiscSizeText, Units) {
  struct Row {
    int64_t bytes;
    const char* text;
  } rows[] = {
      {0, "0 KB"},           {500000, "489 KB"},       {0xFFFFF, "1024 KB"},
      {0x100000, "1.0 MB"},  {0x3FFFFFFF, "1024.0 MB"}, {0x40000000, "1.0 GB"},
      {8000000000, "7.5 GB"},
  };
  for (const Row& r : rows) EXPECT_EQ(mrvmenu::SizeText(r.bytes), r.text) << r.bytes;
}

}  // namespace
}  // namespace mrvtest
