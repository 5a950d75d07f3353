// The setup screen in a real window under a private X server: the game's setup request,
// the player's answer through the screen's controls (scripted keys, a dropped file, the file
// dialog answered by a stand-in zenity), and the reply and settings file the game gets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "iso_image.h"
#include "platform/game/game_session.h"
#include "platform/game/window_input.h"
#include "png_file.h"
#include "screen_image.h"
#include "screen_input.h"
#include "screen_window.h"
#include "temp_dir.h"
#include "window_launch.h"
#include "xvfb_display.h"

namespace mrvtest {
namespace {

constexpr int kScreenW = 1280, kScreenH = 1024;

// Pixels in the hues of the status line: the accent (118, 214, 255) of a usable image, also
// that of the focused CONTINUE, and the amber (244, 196, 98) of a problem, which nothing
// else on the screen uses. Text edges blend with the box, so hues are counted, not values.
// The STATUS box's outline is one of two colours: the accent at alpha 0x5a over the box's
// fill for a usable image, the amber at alpha 0x5a for a problem (about 2000 pixels of
// either). Its amber text is the only warm colour of the screen.
struct StatusColours {
  int found_outline = 0, problem_outline = 0, warm_text = 0;
};
StatusColours CountStatus(const ScreenImage& s) {
  auto near = [](int r, int g, int b, int r0, int g0, int b0) {
    return std::abs(r - r0) <= 4 && std::abs(g - g0) <= 4 && std::abs(b - b0) <= 4;
  };
  StatusColours c;
  for (uint32_t p : s.pixels) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    if (near(r, g, b, 50, 84, 115)) ++c.found_outline;
    if (near(r, g, b, 94, 77, 60)) ++c.problem_outline;
    if (r >= 140 && r >= b + 60) ++c.warm_text;
  }
  return c;
}

bool ShowsProblem(const ScreenImage& s) {
  const StatusColours c = CountStatus(s);
  return c.problem_outline > 1000 && c.warm_text > 100;
}

// Where the setup screen's layout puts QUIT in a window of w x h: the panel centred, its
// padding, the three buttons at its bottom (ImGui's scaled paddings and spacings are whole
// pixels).
struct Box {
  int x0, y0, x1, y1;
};
Box QuitButton(int w, int h) {
  const float s = std::min({std::max(h, 600) / 1080.0f, w / 1070.0f, h / 500.0f});
  const float pw = std::min(std::round(1180 * s), w - 40 * s), ph = std::min(std::round(470 * s), h - 40 * s);
  const float px = std::round((w - pw) / 2), py = std::round((h - ph) / 2);
  const float left = px + std::floor(28 * s), spacing = std::floor(12 * s), bh = std::round(52 * s);
  const float x0 = left + std::round(330 * s) + std::round(220 * s) + 2 * spacing;
  const float y1 = py + ph - std::floor(20 * s);
  return Box{static_cast<int>(x0), static_cast<int>(y1 - bh), static_cast<int>(x0 + std::round(160 * s)),
             static_cast<int>(y1)};
}

class SetupWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.Start(kScreenW, kScreenH)) << "Xvfb did not start";
    good_ = BuildIso(dir_, "good.iso", GameFiles());
  }

  void TearDown() override {
    if (game_.GpuPid() > 0 && game_.Alive()) {
      kill(game_.GpuPid(), SIGKILL);
      game_.WaitExitFor(5000);
    }
  }

  // Starts mrv-gpu with these settings lines and sends the setup request (by default: no
  // image configured) from a thread of the game's own, which then waits for the reply.
  // parent: the process mrv-gpu watches as the game's (0: this one).
  void Start(const std::string& settings, const std::vector<std::string>& env = {}, uint32_t reason = 1,
             const std::string& path = "", pid_t parent = 0) {
    WriteFile(dir_.File("settings.ini"), settings);
    std::string error;
    ASSERT_TRUE(game_.Create(&error)) << error;
    mrvgame::LaunchOptions launch = WindowLaunch(dir_, env);
    launch.parent = parent;
    ASSERT_TRUE(game_.Start(launch, &error)) << error;
    ASSERT_EQ(game_.WaitReady(), kGpuStatusReady) << Log();
    reply_ = std::async(std::launch::async, [this, reason, path] {
      GpuSetupRequest request{};
      request.reason = reason;
      snprintf(request.path, sizeof request.path, "%s", path.c_str());
      const uint32_t token = game_.NewToken();
      GpuSetupReply reply{};
      reply.result = 99;
      if (game_.Send(kGpuMsgSetup, token, 0, &request, sizeof request) && game_.WaitReply(token))
        memcpy(&reply, game_.Reply(), sizeof reply);
      return reply;
    });
  }

  void QuitInSmallWindow(int width, int height);

  // A click at root-window pixel (x, y), where QUIT is, answers the game with quit (not the
  // script's quit that follows later).
  void ClickQuit(int x, int y) {
    ASSERT_TRUE(PointScreen(xvfb_.Name(), x, y));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(ClickScreen(xvfb_.Name(), x, y));
    const GpuSetupReply reply = Reply();
    EXPECT_EQ(reply.result, kGpuSetupQuit) << Log();
    EXPECT_EQ(Log().find("test: setup quit"), std::string::npos) << "the click did not reach QUIT\n" << Log();
  }

  GpuSetupReply Reply() {
    if (reply_.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "no reply within 60 s\n" << Log();
      kill(game_.GpuPid(), SIGKILL);
    }
    GpuSetupReply reply = reply_.get();
    game_.Send(kGpuMsgQuit, 0, 0);
    EXPECT_EQ(game_.WaitExitFor(20000), 0) << Log();
    return reply;
  }

  std::string Log() const { return ReadBytes(dir_.File("gpu.log")); }

  // Waits until the log holds `line` (false after 30 s).
  bool WaitLog(const std::string& line) {
    for (int i = 0; i < 3000; ++i) {
      if (Log().find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The screen, or a rectangle of it, once `ready` holds for it (the last grab after 10 s).
  template <typename Ready>
  ScreenImage GrabWhen(Ready ready, int x = 0, int y = 0, int width = kScreenW, int height = kScreenH) {
    ScreenImage s;
    for (int i = 0; i < 100; ++i) {
      s = GrabScreen(xvfb_.Name(), x, y, width, height);
      if (!s.pixels.empty() && ready(s)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return s;
  }

  XvfbDisplay xvfb_;
  TempDir dir_;
  std::string good_;
  mrvgame::GameSession game_;
  std::future<GpuSetupReply> reply_;
};

// A good image dropped on the window turns the status to "Found"; Enter on the focused
// CONTINUE stores it and answers the game with it.
TEST_F(SetupWindowTest, DroppedImageThenContinue) {
  Start("[debug]\nmenu_test_set = 120:SETUP_DROP=" + good_ + "\ninput_test = 260:KEY:Return:3\n");
  ASSERT_TRUE(WaitLog("setup screen: No disc image found")) << Log();
  const ScreenImage before = GrabWhen(ShowsProblem);
  ASSERT_TRUE(WaitLog("setup: " + good_ + " -> Found: good.iso (")) << Log();
  const ScreenImage after = GrabWhen([](const ScreenImage& s) { return CountStatus(s).found_outline > 1000; });

  const GpuSetupReply reply = Reply();
  EXPECT_EQ(reply.result, kGpuSetupChosen) << Log();
  EXPECT_STREQ(reply.path, good_.c_str());
  EXPECT_NE(ReadBytes(dir_.File("settings.ini")).find("iso = " + good_), std::string::npos);
  EXPECT_NE(Log().find("setup screen: continue"), std::string::npos) << Log();

  // "No disc image found" is a problem, in amber; "Found" is outlined in the accent and no
  // amber is left.
  const StatusColours b = CountStatus(before), a = CountStatus(after);
  EXPECT_GT(b.problem_outline, 1000);
  EXPECT_GT(b.warm_text, 100);
  EXPECT_LT(b.found_outline, 100);
  EXPECT_GT(a.found_outline, 1000);
  EXPECT_EQ(a.problem_outline, 0);
  EXPECT_EQ(a.warm_text, 0);
}

// The returning player's common case: the image the game remembered is still good, so
// CONTINUE has the focus from the first frame and Enter starts the game. (A stand-in zenity
// would answer a CHOOSE at once; the script quits should Enter not have continued.)
TEST_F(SetupWindowTest, RememberedImageContinuesWithEnter) {
  const std::string bin = dir_.File("bin");
  std::filesystem::create_directory(bin);
  WriteFile(bin + "/zenity", "#!/bin/sh\nexit 1\n");
  chmod((bin + "/zenity").c_str(), 0755);
  Start("[debug]\ninput_test = 20:KEY:Return:3\nmenu_test_set = 200:SETUP=quit\n",
        {"PATH=" + bin + ":/usr/bin:/bin"}, 2, good_);
  const GpuSetupReply reply = Reply();
  EXPECT_EQ(reply.result, kGpuSetupChosen) << Log();
  EXPECT_STREQ(reply.path, good_.c_str());
  EXPECT_EQ(Log().find("setup: file dialog"), std::string::npos) << Log();
}

// However long the status texts (a file name of 300 characters in a headline of four lines,
// its whole path below), the buttons keep their place at the window's bottom: QUIT is
// where the layout puts it (in the 1024 x 896 window, x 523 to 656, y 583 to 626; the window
// is centred on the screen) and a click there answers the game. (The script quits after
// 10 s should the click miss.)
TEST_F(SetupWindowTest, LongStatusTextsKeepTheButtons) {
  const std::string gone = dir_.Path() + "/" + std::string(300, 'n') + ".iso";
  Start("[debug]\nmenu_test_set = 600:SETUP=quit\n", {}, 2, gone);
  ASSERT_TRUE(WaitLog("setup screen: Cannot read nnnn")) << Log();
  const ScreenImage shown = GrabWhen(ShowsProblem);
  ClickQuit((kScreenW - 1024) / 2 + 590, (kScreenH - 896) / 2 + 605);
  EXPECT_TRUE(ShowsProblem(shown));
}

// The window at its smallest, the game's picture at 1x, or made smaller still by the player
// where a window manager lets it (width x height, 0: as it opens): the screen keeps every
// button, and QUIT, drawn and clicked where the layout puts it, answers the game. The
// status names a file of a long name that is no disc image. (The script quits after 30 s
// should the click miss.)
void SetupWindowTest::QuitInSmallWindow(int width, int height) {
  const std::string junk = dir_.File("morvane-ardent-" + std::string(180, 'n') + ".iso");
  WriteFile(junk, std::string(40000, 'x'));
  Start("[display]\nwindow_scale = 1\n[debug]\nmenu_test_set = 1800:SETUP=quit\n", {}, 2, junk);
  ASSERT_TRUE(WaitLog("is not a disc image (no ISO9660 volume)")) << Log();
  WindowBox box = FindWindow(xvfb_.Name(), kGpuWindowTitle);
  ASSERT_TRUE(box.found);
  EXPECT_EQ(box.width, 512);
  EXPECT_EQ(box.height, 448);
  EXPECT_EQ(box.min_width, 512) << "the smallest window is the game's picture at 1x";
  EXPECT_EQ(box.min_height, 448);
  if (width > 0) {
    box = ResizeWindow(xvfb_.Name(), kGpuWindowTitle, width, height);
    ASSERT_EQ(box.width, width);
    ASSERT_EQ(box.height, height);
  }
  // QUIT's label, in the light text colour (the disabled CONTINUE's is dark, the status
  // texts are warmer), shows inside it once the window is drawn at its size.
  const Box quit = QuitButton(box.width, box.height);
  const auto label = [&quit](const ScreenImage& shown) {
    int n = 0;
    for (int py = quit.y0 + 2; py < quit.y1 - 2; ++py) {
      for (int px = quit.x0 + 2; px < quit.x1 - 2; ++px) {
        const uint32_t p = shown.At(px, py);
        if ((p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) > 150 && (p & 0xFF) > 150) ++n;
      }
    }
    return n;
  };
  const ScreenImage shown =
      GrabWhen([&](const ScreenImage& s) { return label(s) >= 4; }, box.x, box.y, box.width, box.height);
  ASSERT_EQ(shown.width, box.width);
  EXPECT_GE(label(shown), 4) << "no QUIT drawn at " << quit.x0 << "," << quit.y0 << " - " << quit.x1 << "," << quit.y1;
  ClickQuit(box.x + (quit.x0 + quit.x1) / 2, box.y + (quit.y0 + quit.y1) / 2);
}

TEST_F(SetupWindowTest, SmallestWindowKeepsEveryButton) { QuitInSmallWindow(0, 0); }

// A screenshot the menu's script asks for while the setup screen shows is the window's
// picture, pixel for pixel at the window's size (the README's pictures of the screen).
TEST_F(SetupWindowTest, AShotIsTheWindowsPicture) {
  const std::string junk = dir_.File("morvane-ardent-" + std::string(180, 'n') + ".iso");
  WriteFile(junk, std::string(40000, 'x'));
  const std::string shot = dir_.File("shots/setup.png");
  Start("[display]\nwindow_scale = 1\n[debug]\nmenu_test_set = 60:SHOT=" + shot + "\n", {}, 2, junk);
  ASSERT_TRUE(WaitLog("wrote " + shot + " (512x448)")) << Log();
  const WindowBox box = FindWindow(xvfb_.Name(), kGpuWindowTitle);
  ASSERT_TRUE(box.found);
  Png png;
  ASSERT_TRUE(ReadPng(shot, &png));
  ASSERT_EQ(png.width, 512);
  ASSERT_EQ(png.height, 448);
  auto differing = [&png](const ScreenImage& s) {
    int n = 0;
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        const uint32_t p = png.At(x, y);
        n += s.At(x, y) != ((p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF));
      }
    }
    return n;
  };
  const ScreenImage shown = GrabWhen([&](const ScreenImage& s) { return differing(s) == 0; }, box.x, box.y, 512, 448);
  ASSERT_EQ(shown.width, 512);
  EXPECT_EQ(differing(shown), 0);
  EXPECT_GT(CountStatus(shown).warm_text, 50) << "the setup screen with its verdict in amber";
  const Box quit = QuitButton(box.width, box.height);
  ClickQuit(box.x + (quit.x0 + quit.x1) / 2, box.y + (quit.y0 + quit.y1) / 2);
}
TEST_F(SetupWindowTest, WindowBelowItsMinimumKeepsEveryButton) { QuitInSmallWindow(400, 300); }

// QUIT reached with the keyboard: from the focused CHOOSE, Right passes the disabled
// CONTINUE.
TEST_F(SetupWindowTest, QuitWithTheKeyboard) {
  Start("[debug]\ninput_test = 60:KEY:Right:1,90:KEY:Return:1\n");
  const GpuSetupReply reply = Reply();
  EXPECT_EQ(reply.result, kGpuSetupQuit) << Log();
  EXPECT_STREQ(reply.path, "");
  EXPECT_NE(Log().find("setup screen: quit"), std::string::npos) << Log();
}

// The game's candidate path is the peer's text: in the log its terminal codes and line
// breaks show as "?", so it can neither clear the terminal nor forge a line.
TEST_F(SetupWindowTest, ThePeersPathIsPrintableInTheLog) {
  Start("[debug]\nmenu_test_set = 30:SETUP=quit\n", {}, 2, "/games/\x1b[2J\n[mrv-gpu] forged.iso");
  const GpuSetupReply reply = Reply();
  EXPECT_EQ(reply.result, kGpuSetupQuit) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("setup: no usable disc image (reason 2, '/games/?[2J?[mrv-gpu] forged.iso'): the setup screen\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_EQ(log.find("\n[mrv-gpu] forged"), std::string::npos) << log;
}

// Ctrl+O opens the file dialog: a stand-in zenity that fails the first time, and answers
// the second time once the test has seen the failure on the screen.
TEST_F(SetupWindowTest, FileDialog) {
  const std::string bin = dir_.File("bin");
  const std::string called = dir_.File("called"), answer = dir_.File("answer");
  std::filesystem::create_directory(bin);
  WriteFile(bin + "/zenity",
            "#!/bin/sh\n"
            "if [ ! -e '" + called + "' ]; then touch '" + called + "'\n"
            "  echo 'Gtk-WARNING **: cannot open display: :0' >&2; exit 1; fi\n"
            "i=0; while [ ! -e '" + answer + "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
            "cat '" + answer + "'\n");
  chmod((bin + "/zenity").c_str(), 0755);
  Start("[debug]\ninput_test = 30:KEY:Left Ctrl:10,35:KEY:O:1,60:KEY:Left Ctrl:10,65:KEY:O:1,"
        "260:KEY:Return:3\n",
        {"PATH=" + bin + ":/usr/bin:/bin"});
  const ScreenImage initial = GrabWhen(ShowsProblem);
  ASSERT_TRUE(WaitLog("setup: file dialog failed: zenity: cannot open display: :0")) << Log();
  // Only the status lines change: the failure and the drag-and-drop hint, still a problem.
  const ScreenImage hint = GrabWhen([&](const ScreenImage& s) { return s.pixels != initial.pixels; });
  WriteFile(answer, good_ + "\n");

  const GpuSetupReply reply = Reply();
  EXPECT_EQ(reply.result, kGpuSetupChosen) << Log();
  EXPECT_STREQ(reply.path, good_.c_str());
  const std::string log = Log();
  EXPECT_NE(log.find("setup: " + good_ + " -> Found: good.iso ("), std::string::npos) << log;
  size_t opened = 0;
  for (size_t at = log.find("setup: file dialog\n"); at != std::string::npos; at = log.find("setup: file dialog\n", at + 1))
    ++opened;
  EXPECT_EQ(opened, 2u) << "one dialog per Ctrl+O\n" << log;
  EXPECT_NE(hint.pixels, initial.pixels);
  EXPECT_TRUE(ShowsProblem(hint));
}

// The gamepad alone (the input layer's scripted pad): the upper face button opens the file
// dialog (a stand-in zenity that answers with the good image), the d-pad walks from the
// focused CONTINUE to QUIT and back, and the confirm button continues. Each press lasts one
// frame, so that slow frames on a loaded machine cannot make a held d-pad repeat.
TEST_F(SetupWindowTest, AnsweredWithTheGamepad) {
  const std::string bin = dir_.File("bin");
  std::filesystem::create_directory(bin);
  WriteFile(bin + "/zenity", "#!/bin/sh\necho '" + good_ + "'\n");
  chmod((bin + "/zenity").c_str(), 0755);
  Start("[debug]\ninput_test = 40:BUTTON:north:1,150:BUTTON:dpright:1,160:BUTTON:dpleft:1,"
        "170:BUTTON:south:1\n",
        {"PATH=" + bin + ":/usr/bin:/bin"});
  const GpuSetupReply reply = Reply();
  EXPECT_EQ(reply.result, kGpuSetupChosen) << Log();
  EXPECT_STREQ(reply.path, good_.c_str());
  const std::string log = Log();
  EXPECT_NE(log.find("setup: file dialog\n"), std::string::npos) << log;
  EXPECT_NE(log.find("setup screen: continue"), std::string::npos) << log;
}

// Some button keeps the focus, so that a player with only a keyboard or only a pad can always
// choose an image: Esc or the pad's cancel button (which clear ImGui's focus) leave CHOOSE
// focused, and a refused file dropped while CONTINUE had the focus hands it to CHOOSE. In each
// case the confirm button then opens the file dialog (a stand-in zenity that answers with the
// good image) and, the image found, continues. (The script quits after 8 s should a confirm
// do nothing.)
struct FocusCase {
  const char* name;
  const char* script;  // the debug lines; BAD stands for a file that is no disc image
  uint32_t reason;     // of the setup request; 2 with the good image as its path
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class SetupFocusTest : public SetupWindowTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(SetupFocusTest, AButtonKeepsTheFocus) {
  const FocusCase& c = GetParam();
  const std::string bad = dir_.File("bad.iso");
  WriteFile(bad, std::string(40000, 'x'));
  std::string script = c.script;
  if (const size_t at = script.find("BAD"); at != std::string::npos) script.replace(at, 3, bad);
  const std::string bin = dir_.File("bin");
  std::filesystem::create_directory(bin);
  WriteFile(bin + "/zenity", "#!/bin/sh\necho '" + good_ + "'\n");
  chmod((bin + "/zenity").c_str(), 0755);
  Start("[debug]\n" + script, {"PATH=" + bin + ":/usr/bin:/bin"}, c.reason, c.reason == 2 ? good_ : "");
  const GpuSetupReply reply = Reply();
  EXPECT_EQ(reply.result, kGpuSetupChosen) << Log();
  EXPECT_STREQ(reply.path, good_.c_str());
  EXPECT_NE(Log().find("setup: file dialog\n"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupFocusTest,
    ::testing::Values(
        FocusCase{"Escape", "input_test = 30:KEY:Escape:1,60:KEY:Return:1,200:KEY:Return:1\nmenu_test_set = 480:SETUP=quit\n", 1},
        FocusCase{"PadCancel", "input_test = 30:BUTTON:east:1,60:BUTTON:south:1,200:BUTTON:south:1\nmenu_test_set = 480:SETUP=quit\n", 1},
        FocusCase{"RefusedDrop", "input_test = 60:KEY:Return:1,200:KEY:Return:1\nmenu_test_set = 30:SETUP_DROP=BAD;480:SETUP=quit\n", 2}),
    [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

// The file dialog ends with mrv-gpu, however mrv-gpu ends while it shows: Ctrl+O starts a
// stand-in zenity that becomes a long sleep (keeping its process), then mrv-gpu ends; the
// dialog's process is gone within a few seconds.
enum class Ending { kWindowClosed, kQuit, kGameGone, kSignal, kKilled };

struct DialogEnd {
  const char* name;
  Ending ending;
  const char* line;  // mrv-gpu's log line for that end (none when it is killed)
};

void PrintTo(const DialogEnd& e, std::ostream* os) { *os << e.name; }

// A process gone, or left a zombie by a parent that does not reap.
bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

class DialogEndTest : public SetupWindowTest, public ::testing::WithParamInterface<DialogEnd> {
protected:
  void TearDown() override {
    if (dialog_ > 0 && !ProcessGone(dialog_)) kill(dialog_, SIGKILL);
    if (parent_ > 0) {
      kill(parent_, SIGKILL);
      waitpid(parent_, nullptr, 0);
    }
    SetupWindowTest::TearDown();
  }
  pid_t dialog_ = -1, parent_ = -1;
};

TEST_P(DialogEndTest, DialogEndsWithMrvGpu) {
  const DialogEnd& end = GetParam();
  const std::string bin = dir_.File("bin"), pid_file = dir_.File("dialog.pid");
  std::filesystem::create_directory(bin);
  WriteFile(bin + "/zenity", "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec sleep 600\n");
  chmod((bin + "/zenity").c_str(), 0755);
  parent_ = fork();
  ASSERT_GE(parent_, 0);
  if (parent_ == 0) {
    pause();
    _exit(0);
  }
  Start("[debug]\ninput_test = 30:KEY:Left Ctrl:10,35:KEY:O:1\n", {"PATH=" + bin + ":/usr/bin:/bin"}, 1, "", parent_);
  for (int i = 0; i < 3000 && dialog_ <= 0; ++i) {
    std::ifstream in(pid_file);
    if (!(in >> dialog_)) dialog_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(dialog_, 0) << "no dialog started\n" << Log();
  ASSERT_FALSE(ProcessGone(dialog_));
  switch (end.ending) {
    case Ending::kWindowClosed: {
      mrvgame::InputAction close;
      close.kind = mrvgame::InputAction::kClose;
      ASSERT_TRUE(mrvgame::SendWindowInput({close}));
      break;
    }
    case Ending::kQuit:
      // QUIT where the layout puts it in the 1024 x 896 window, centred on the screen; the
      // game then sends its quit message.
      ClickQuit((kScreenW - 1024) / 2 + 590, (kScreenH - 896) / 2 + 605);
      break;
    case Ending::kGameGone:
      kill(parent_, SIGKILL);
      waitpid(parent_, nullptr, 0);
      break;
    case Ending::kSignal:
      kill(game_.GpuPid(), SIGTERM);
      break;
    case Ending::kKilled:
      kill(game_.GpuPid(), SIGKILL);
      break;
  }
  game_.WaitExitFor(30000);
  EXPECT_FALSE(game_.Alive()) << Log();
  for (int i = 0; i < 500 && !ProcessGone(dialog_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ProcessGone(dialog_)) << "the dialog outlived mrv-gpu\n" << Log();
  EXPECT_NE(Log().find(end.line), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(Ends, DialogEndTest,
                         ::testing::Values(DialogEnd{"WindowClosed", Ending::kWindowClosed, "setup: window closed"},
                                           DialogEnd{"Quit", Ending::kQuit, "setup screen: quit"},
                                           DialogEnd{"GameGone", Ending::kGameGone, "game went away"},
                                           DialogEnd{"Signal", Ending::kSignal, "asked to stop (signal 15)"},
                                           DialogEnd{"Killed", Ending::kKilled, ""}),
                         [](const ::testing::TestParamInfo<DialogEnd>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mrvtest
