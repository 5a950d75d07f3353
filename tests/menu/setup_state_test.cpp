// The setup screen's state without its drawing: what the game's request shows, the
// player's decision as the host polls it, CONTINUE storing the image, and the file
// dialog's answer handed over from its own thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "iso_image.h"
#include "menu/file_dialog.h"
#include "menu/mrvmenu.h"
#include "menu/setup.h"

namespace mrvtest {
bool g_menu_ready = true;
int g_input_resets = 0;
}  // namespace mrvtest

// The menu core's side, as this test plays it.
namespace mrvmenu {
bool MenuReady() { return mrvtest::g_menu_ready; }
void RequestInputReset() { ++mrvtest::g_input_resets; }
}  // namespace mrvmenu

namespace mrvtest {
namespace {

using mrvmenu::SetupNow;

// A file dialog the test answers: records each opening and answers when told, from a
// thread of its own as the real one does.
struct ScriptedDialog {
  int opened = 0;
  std::string folder;
  std::vector<std::pair<std::string, std::string>> filters;
  mrvmenu::DialogCallback callback = nullptr;
  void* userdata = nullptr;

  void Install() {
    mrvmenu::SetDialogRunner([this](mrvmenu::DialogCallback cb, void* data, const mrvmenu::DialogFilter* f,
                                    int n, const char* start) {
      ++opened;
      callback = cb;
      userdata = data;
      folder = start ? start : "(none)";
      filters.clear();
      for (int i = 0; i < n; ++i) filters.emplace_back(f[i].name, f[i].pattern);
    });
  }
  // files: null for a failure with `error`.
  void Answer(const char* file, const char* error = nullptr) {
    std::thread([this, file, error] {
      const char* list[2] = {file, nullptr};
      if (error) {
        mrvmenu::SetFileDialogError(error);
        callback(userdata, nullptr, -1);
      } else {
        callback(userdata, list, -1);
      }
    }).join();
  }
};

class SetupStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    mrvcfg::test::Reset();
    g_menu_ready = true;
    dialog_.Install();
  }
  void TearDown() override {
    mrvmenu::SetDialogRunner({});
    std::string ignored;
    if (SetupNow().active) {
      mrvmenu::SetupQuit();
      mrvmenu::SetupResult(&ignored);
    }
    if (SetupNow().dialog_open) {
      dialog_.Answer(nullptr, "closed");  // leave no dialog showing for the next test
      mrvmenu::SetupTakeDialog();
    }
    mrvcfg::test::Reset();
  }

  TempDir dir_;
  ScriptedDialog dialog_;
};

TEST_F(SetupStateTest, RequestReasons) {
  std::string good = BuildIso(dir_, "good.iso", GameFiles());
  struct Row {
    int reason;
    std::string path, folder;
    uint32_t state;
    std::string headline, detail;
    int focus;
  } rows[] = {
      {1, "", "/games/iso", 1, "No disc image found", "No .iso file in /games/iso.", 0},
      {1, good, "", 1, "No disc image found", "Choose the disc image of Morvane Ardent (SLUS-31852).", 0},
      {2, good, "", 0, "Found: good.iso (", good, 1},
      {2, dir_.File("old.iso"), "", 2, "The disc image set before is gone",
       dir_.File("old.iso") + " was moved or deleted. Choose it again.", 0},
      {3, "", "/games/iso", 1, "No disc image found", "No .iso file in /games/iso.", 0},
      // The game's folder text is shown as a path is: printable, at most 4095 bytes.
      {1, "", "/games/\x1b[2J\tiso", 1, "No disc image found", "No .iso file in /games/?[2J?iso.", 0},
      {1, "", "/" + std::string(5000, 'f'), 1, "No disc image found", "No .iso file in /" + std::string(4094, 'f') + ".",
       0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.reason);
    int resets = g_input_resets;
    mrvmenu::SetupBegin(r.reason, r.path, r.folder);
    const mrvmenu::SetupState& s = SetupNow();
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.state, r.state);
    EXPECT_EQ(s.headline.substr(0, r.headline.size()), r.headline);
    EXPECT_EQ(s.detail, r.detail);
    EXPECT_EQ(s.focus, r.focus);
    EXPECT_EQ(g_input_resets, resets + 1);
  }
}

TEST_F(SetupStateTest, ContinueStoresTheImageAndAnswersOnce) {
  setenv("MRV_CONFIG", dir_.File("settings.ini").c_str(), 1);
  mrvcfg::Load();
  unsetenv("MRV_CONFIG");
  std::string good = BuildIso(dir_, "good.iso", GameFiles());
  std::string out = "unchanged";
  EXPECT_EQ(mrvmenu::SetupResult(&out), 0) << "no screen yet";

  mrvmenu::SetupBegin(1, "", "");
  EXPECT_EQ(mrvmenu::SetupResult(&out), 0);
  mrvmenu::SetupContinue();  // nothing usable yet: CONTINUE is off
  EXPECT_EQ(mrvmenu::SetupResult(&out), 0);

  mrvmenu::SetupCandidate(good, false);  // dropped on the window
  EXPECT_EQ(SetupNow().focus, 1);
  mrvmenu::SetupContinue();
  EXPECT_EQ(mrvmenu::SetupResult(&out), 1);
  EXPECT_EQ(out, good);
  EXPECT_FALSE(SetupNow().active);
  EXPECT_EQ(mrvmenu::SetupResult(&out), 0) << "decided once";
  EXPECT_EQ(mrvcfg::Get("game.iso"), good);
  EXPECT_NE(ReadBytes(dir_.File("settings.ini")).find("iso = " + good), std::string::npos);
}

TEST_F(SetupStateTest, ContinueValidatesAgain) {
  std::string good = BuildIso(dir_, "good.iso", GameFiles());
  mrvmenu::SetupBegin(2, good, "");
  ASSERT_EQ(SetupNow().state, 0u);
  std::filesystem::remove(good);
  mrvmenu::SetupContinue();
  EXPECT_EQ(SetupNow().state, 2u);
  EXPECT_EQ(SetupNow().headline, "No such file");
  std::string out;
  EXPECT_EQ(mrvmenu::SetupResult(&out), 0);
  EXPECT_EQ(mrvcfg::Get("game.iso"), "");
}

TEST_F(SetupStateTest, QuitAndAMenuThatCannotShow) {
  std::string out = "unchanged";
  mrvmenu::SetupBegin(1, "", "");
  mrvmenu::SetupAction("quit");
  EXPECT_EQ(mrvmenu::SetupResult(&out), -1);
  EXPECT_EQ(out, "unchanged");

  g_menu_ready = false;
  mrvmenu::SetupBegin(1, "", "");
  EXPECT_EQ(mrvmenu::SetupResult(&out), -1) << "no renderer: the screen cannot be shown";
  EXPECT_FALSE(SetupNow().active);
}

TEST_F(SetupStateTest, DialogAnswerIsTakenOnTheScreensFrame) {
  std::string good = BuildIso(dir_, "good.iso", GameFiles());
  mrvmenu::SetupBegin(1, "", "");
  mrvmenu::SetupAction("choose");
  ASSERT_EQ(dialog_.opened, 1);
  EXPECT_TRUE(SetupNow().dialog_open);
  ASSERT_EQ(dialog_.filters.size(), 2u);
  EXPECT_EQ(dialog_.filters[0].first, "Disc images (*.iso, *.bin, *.img)");
  EXPECT_EQ(dialog_.filters[0].second, "iso;bin;img");
  EXPECT_EQ(dialog_.filters[1].second, "*");

  // While it shows, frames change nothing and a second CHOOSE opens no second dialog.
  mrvmenu::SetupTakeDialog();
  mrvmenu::SetupChoose();
  EXPECT_TRUE(SetupNow().dialog_open);
  EXPECT_EQ(dialog_.opened, 1);
  EXPECT_EQ(SetupNow().state, 1u);

  dialog_.Answer(good.c_str());
  EXPECT_EQ(SetupNow().state, 1u) << "only the main thread applies the answer";
  mrvmenu::SetupTakeDialog();
  EXPECT_FALSE(SetupNow().dialog_open);
  EXPECT_EQ(SetupNow().path, good);
  EXPECT_EQ(SetupNow().state, 0u);

  // Cancelled: the screen stays as it was.
  mrvmenu::SetupChoose();
  EXPECT_EQ(dialog_.folder, dir_.Path()) << "opens in the candidate's folder";
  std::string headline = SetupNow().headline;
  dialog_.Answer(nullptr);
  mrvmenu::SetupTakeDialog();
  EXPECT_FALSE(SetupNow().dialog_open);
  EXPECT_EQ(SetupNow().path, good);
  EXPECT_EQ(SetupNow().headline, headline);

  // Failed: the drag-and-drop hint with the reason.
  mrvmenu::SetupChoose();
  dialog_.Answer(nullptr, "cannot run zenity: No such file or directory");
  mrvmenu::SetupTakeDialog();
  EXPECT_EQ(SetupNow().state, 1u);
  EXPECT_EQ(SetupNow().headline, "The file dialog could not open");
  EXPECT_EQ(SetupNow().detail,
            "Drop the .iso file on this window instead.  (cannot run zenity: No such file or directory)");
  EXPECT_EQ(dialog_.opened, 3);
}

// A screen that ended while its dialog was still showing leaves nothing to the next setup
// request: CHOOSE is enabled again, and the late answer of that dialog is dropped.
TEST_F(SetupStateTest, ALaterRequestStartsWithoutTheEarlierDialog) {
  std::string good = BuildIso(dir_, "good.iso", GameFiles());
  std::string out;
  mrvmenu::SetupBegin(1, "", "");
  mrvmenu::SetupAction("choose");
  mrvmenu::SetupAction("quit");
  EXPECT_EQ(mrvmenu::SetupResult(&out), -1);

  mrvmenu::SetupBegin(1, "", "");
  EXPECT_FALSE(SetupNow().dialog_open);
  dialog_.Answer(good.c_str());
  mrvmenu::SetupTakeDialog();
  EXPECT_EQ(SetupNow().state, 1u) << "an answer for the earlier screen";
  EXPECT_EQ(SetupNow().path, "");

  mrvmenu::SetupChoose();
  EXPECT_EQ(dialog_.opened, 2);
  dialog_.Answer(good.c_str());
  mrvmenu::SetupTakeDialog();
  EXPECT_EQ(SetupNow().state, 0u);
  EXPECT_EQ(SetupNow().path, good);
}

TEST_F(SetupStateTest, DialogStartFolder) {
  const char* home = getenv("HOME");
  std::string saved_home = home ? home : "";
  setenv("HOME", dir_.Path().c_str(), 1);
  unsetenv("USERPROFILE");
  std::filesystem::create_directory(dir_.File("iso"));
  struct Row {
    std::string candidate, folder;
  } rows[] = {
      {dir_.File("iso/x.iso"), dir_.File("iso")},  // a missing file in an existing folder
      {"", dir_.Path()},                           // no candidate: the user's folder
      {"/x.iso", dir_.Path()},                     // only a leading "/": the user's folder
      {dir_.File("nowhere/x.iso"), "(none)"},      // the folder does not exist
  };
  for (const Row& r : rows) {
    mrvmenu::SetupBegin(2, r.candidate, "");
    mrvmenu::SetupChoose();
    EXPECT_EQ(dialog_.folder, r.folder) << r.candidate;
    dialog_.Answer(nullptr);
    mrvmenu::SetupTakeDialog();
  }
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace mrvtest
