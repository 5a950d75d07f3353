// The renderer's window under a private X server: the picture where the placement puts
// it for each aspect, scaling and CRT look, F11, minimise and restore, closing.
#include <gtest/gtest.h>

#include <SDL.h>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "gpu_fixture.h"
#include "kit_fixture.h"
#include "host/renderer.h"
#include "screen_image.h"
#include "screen_window.h"
#include "xvfb_display.h"

namespace mrvhost {
namespace {

// Expected values of ScreenImage::At for the four quadrant colours; black outside the picture
// compares as 0.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Each test gets its own 1920 x 1080 Xvfb, a freshly reset config with FIFO presenting, and a
// Renderer with its window and CRT program; TearDown then fails the test if validation messages
// were raised meanwhile.
class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    kittest::EnableValidation();
    // Baseline taken before anything is created, so TearDown counts only what this test raised.
    messages_ = Vulkan::ValidationMessageCount();
    ASSERT_TRUE(xvfb_.Start(1920, 1080)) << "Xvfb did not start";
    // Reset comes before Set so settings left by an earlier test cannot change this one's window
    // or present mode.
    mrvcfg::test::Reset();
    mrvcfg::Set("display.present", "fifo");
    ASSERT_TRUE(Vulkan::Context::init_loader(nullptr));
    r_ = std::make_unique<Renderer>();
    ASSERT_TRUE(r_->InitWindow());
    r_->InitCrt();
    ASSERT_NE(r_->crt_program, nullptr);
  }

  // The device is idled before anything is freed, and the SDL window pointer is read out before
  // the renderer that holds it is reset.
  void TearDown() override {
    SDL_Window* window = nullptr;
    if (r_) {
      if (r_->device) r_->device->wait_idle();
      if (r_->platform) window = r_->platform->window;
    }
    // Cleared before the renderer goes, so the scan-out image, made on r_'s device, is released
    // while that device still exists.
    scanout_ = {};
    r_.reset();
    // The window is destroyed after the renderer, then SDL is shut down, so the next test starts
    // with no window.
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    mrvcfg::test::Reset();
    EXPECT_EQ(Vulkan::ValidationMessageCount(), messages_) << "validation messages";
  }

  // A 64 x 56 scan-out in four coloured quadrants: red, green / blue, white.
  void Quadrants() {
    scanout_.image = mrvtest::UploadImage(*r_->device, 64, 56, mrvtest::QuadrantTexels(64, 56),
                                          VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    // The size must match the uploaded texels; PictureWhereThePlacementSays checks image_size
    // against these 64 x 56.
    scanout_.width = 64;
    scanout_.height = 56;
  }

  // Presents a few frames (the first ones may still carry an older swapchain) and reads the
  // window's contents back from the X server.
  mrvtest::ScreenImage PresentAndGrab() {
    // Three presents, so the grab sees a frame drawn into the current swapchain.
    for (int i = 0; i < 3; ++i) r_->Present(scanout_, true);
    // Waits for the GPU to finish those frames before the X server is read.
    r_->device->wait_idle();
    int x = 0, y = 0;
    // GrabScreen takes screen coordinates, so the window's position is the grab's origin and the
    // drawable size is its extent.
    SDL_GetWindowPosition(r_->platform->window, &x, &y);
    return mrvtest::GrabScreen(xvfb_.Name(), x, y, static_cast<int>(r_->platform->width),
                               static_cast<int>(r_->platform->height));
  }

  // The four quadrant colours at the centres of the drawn rectangle's quarters, and black
  // just outside it where the window leaves room.
  void ExpectPicture(const mrvtest::ScreenImage& s, const Rect& d) {
    ASSERT_FALSE(s.pixels.empty());
    EXPECT_EQ(s.At(d.x + d.w / 4, d.y + d.h / 4), kRed);
    EXPECT_EQ(s.At(d.x + 3 * d.w / 4, d.y + d.h / 4), kGreen);
    EXPECT_EQ(s.At(d.x + d.w / 4, d.y + 3 * d.h / 4), kBlue);
    EXPECT_EQ(s.At(d.x + 3 * d.w / 4, d.y + 3 * d.h / 4), kWhite);
    if (d.x > 0) {
      EXPECT_EQ(s.At(d.x - 1, d.y + d.h / 2), 0u);
    }
    if (d.y > 0) {
      EXPECT_EQ(s.At(d.x + d.w / 2, d.y - 1), 0u);
    }
    if (d.x + d.w < s.width) {
      EXPECT_EQ(s.At(d.x + d.w, d.y + d.h / 2), 0u);
    }
    if (d.y + d.h < s.height) {
      EXPECT_EQ(s.At(d.x + d.w / 2, d.y + d.h), 0u);
    }
  }

  // Sets a key and has the renderer take it up live, as a menu change would.
  void Apply(const char* key, const char* value) {
    mrvcfg::Set(key, value);
    r_->ApplyDisplay();
  }

  // Declared first, so in member destruction the X server outlives the renderer and the scan-out.
  mrvtest::XvfbDisplay xvfb_;
  std::unique_ptr<Renderer> r_;
  ParallelGS::ScanoutResult scanout_;
  uint64_t messages_ = 0;
};

// 1024 x 896 is twice the 512 x 448 that a window scale of 1 gives.
TEST_F(WindowTest, OpensAtTheWindowScale) {
  EXPECT_TRUE(r_->windowed);
  EXPECT_EQ(r_->platform->width, 1024u);
  EXPECT_EQ(r_->platform->height, 896u);
  EXPECT_STREQ(r_->PresentModeName(), "FIFO (vsync)");
}

// Runs each aspect in fit and integer scaling and compares the window against PlacePicture for a
// 1024 x 896 window and a 56-line scan-out.
TEST_F(WindowTest, PictureWhereThePlacementSays) {
  Quadrants();
  struct Case {
    const char* aspect;
    const char* scale_mode;
  } cases[] = {{"4:3", "fit"}, {"16:9", "fit"}, {"stretch", "fit"}, {"4:3", "integer"},
               {"16:9", "integer"}, {"stretch", "integer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.aspect) + " " + c.scale_mode);
    Apply("display.aspect", c.aspect);
    Apply("display.scale_mode", c.scale_mode);
    mrvtest::ScreenImage s = PresentAndGrab();
    // The scale mode is compared as std::string because == on two const char* would compare
    // addresses.
    const Placement p = PlacePicture(1024, 896, 56, c.aspect, std::string(c.scale_mode) == "integer",
                                     false, false);
    ExpectPicture(s, p.drawn);
    // Only the first and fourth entries of r_->picture are checked, against picture.x and
    // picture.h.
    EXPECT_EQ(r_->picture[0], static_cast<float>(p.picture.x));
    EXPECT_EQ(r_->picture[3], static_cast<float>(p.picture.h));
    EXPECT_EQ(r_->image_size, (Size{64, 56}));
  }
}

TEST_F(WindowTest, NearestFilterKeepsHardEdges) {
  Quadrants();
  Apply("display.filter", "nearest");
  mrvtest::ScreenImage s = PresentAndGrab();
  // Only the filter changes, so the expected rectangle relies on the defaults being 4:3, not
  // integer-scaled.
  const Rect d = PlacePicture(1024, 896, 56, "4:3", false, false, false).drawn;
  // Every pixel of the drawn rectangle is one of the four colours, none a blend.
  for (int y = d.y; y < d.y + d.h; y += 7) {
    for (int x = d.x; x < d.x + d.w; x += 7) {
      const uint32_t p = s.At(x, y);
      ASSERT_TRUE(p == kRed || p == kGreen || p == kBlue || p == kWhite) << x << "," << y;
    }
  }
}

TEST_F(WindowTest, EveryCrtLookStaysInsideThePicture) {
  Quadrants();
  const Rect d = PlacePicture(1024, 896, 56, "4:3", false, false, false).drawn;
  for (const char* look : {"scanlines", "trinitron", "consumer", "shadow", "pvm"}) {
    SCOPED_TRACE(look);
    Apply("display.crt", look);
    mrvtest::ScreenImage s = PresentAndGrab();
    ASSERT_NE(r_->crt_image, nullptr);
    // The CRT image is as wide as the 64-texel scan-out.
    EXPECT_EQ(r_->crt_image->get_width(), 64u);
    // Black around the picture; the picture's middle lit.
    EXPECT_EQ(s.At(d.x + d.w / 2, d.y - 1), 0u);
    EXPECT_EQ(s.At(d.x + d.w / 2, d.y + d.h), 0u);
    uint32_t lit = 0;
    // Sixteen rows around the red quadrant's centre are OR'd, so a look that darkens some rows
    // still passes when any row carries red.
    for (int y = d.y + d.h / 4 - 8; y < d.y + d.h / 4 + 8; ++y) lit |= s.At(d.x + d.w / 4, y);
    EXPECT_NE(lit & 0xFF0000, 0u);
  }
  // Turning the look off must drop the CRT image after the next present.
  Apply("display.crt", "off");
  PresentAndGrab();
  EXPECT_EQ(r_->crt_image, nullptr);
}

// Queues a synthetic key event for PollWindow; a repeat of 1 marks an auto-repeat of a held key.
void PushKey(SDL_Scancode code, bool down, bool repeat) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = code;
  SDL_PushEvent(&e);
}

void PushWindowEvent(SDL_Window* window, uint8_t what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  // The window ID lets the renderer match the event to its own window.
  e.window.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&e);
}

// One press, two auto-repeats and the release must leave exactly one toggle on, and the setting is
// written back to the config each time.
TEST_F(WindowTest, F11TogglesOncePerPress) {
  EXPECT_FALSE(r_->platform->fullscreen);
  PushKey(SDL_SCANCODE_F11, true, false);
  PushKey(SDL_SCANCODE_F11, true, true);  // held
  PushKey(SDL_SCANCODE_F11, true, true);
  PushKey(SDL_SCANCODE_F11, false, false);
  // PollWindow answers true while the window stays open; after a close it answers false.
  EXPECT_TRUE(r_->PollWindow());
  EXPECT_TRUE(r_->platform->fullscreen);
  EXPECT_EQ(mrvcfg::Get("display.fullscreen"), "1");
  EXPECT_TRUE(SDL_GetWindowFlags(r_->platform->window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  PushKey(SDL_SCANCODE_F11, true, false);
  r_->PollWindow();
  EXPECT_FALSE(r_->platform->fullscreen);
  EXPECT_EQ(mrvcfg::Get("display.fullscreen"), "0");
}

// While minimised a present is skipped without counting and no resize is pending; the restore
// requests one, and the next present both counts and clears it.
TEST_F(WindowTest, MinimiseSkipsPresentsAndRestoreRebuildsTheSwapchain) {
  Quadrants();
  r_->Present(scanout_, true);
  const uint64_t presents = r_->presents;
  PushWindowEvent(r_->platform->window, SDL_WINDOWEVENT_MINIMIZED);
  r_->PollWindow();
  EXPECT_TRUE(r_->platform->minimized);
  r_->Present(scanout_, true);
  EXPECT_EQ(r_->presents, presents);
  EXPECT_FALSE(r_->platform->ResizeRequested());
  PushWindowEvent(r_->platform->window, SDL_WINDOWEVENT_RESTORED);
  r_->PollWindow();
  EXPECT_FALSE(r_->platform->minimized);
  EXPECT_TRUE(r_->platform->ResizeRequested());
  r_->Present(scanout_, true);
  EXPECT_EQ(r_->presents, presents + 1);
  EXPECT_FALSE(r_->platform->ResizeRequested());  // the WSI rebuilt the swapchain
}

TEST_F(WindowTest, ResizeFollowsTheDrawable) {
  Quadrants();
  SDL_SetWindowSize(r_->platform->window, 800, 600);
  // SDL_SetWindowSize reaches the X server asynchronously, so this polls up to 50 times, about 100
  // ms, until the drawable width follows.
  for (int i = 0; i < 50 && r_->platform->width != 800; ++i) {
    r_->PollWindow();
    SDL_Delay(2);
  }
  ASSERT_EQ(r_->platform->width, 800u);
  EXPECT_EQ(r_->platform->height, 600u);
  mrvtest::ScreenImage s = PresentAndGrab();
  ExpectPicture(s, PlacePicture(800, 600, 56, "4:3", false, false, false).drawn);
}

TEST_F(WindowTest, WindowScaleAndPresentModeApplyLive) {
  Apply("display.window_scale", "1");
  EXPECT_EQ(r_->window_scale, 1);
  int w = 0, h = 0;
  SDL_GetWindowSize(r_->platform->window, &w, &h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 448);
  ::testing::internal::CaptureStderr();
  Apply("display.present", "immediate");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("present mode -> immediate (swapchain recreated)"),
            std::string::npos);
  EXPECT_STREQ(r_->PresentModeName(), "Immediate");
}

// A window size never makes the window larger than the screen: the largest scale that fits
// is taken, at start and when the menu changes it, and a window grown past the screen's edge
// moves back onto it (X server without a window manager: the screen is all usable).
TEST(WindowFit, NoLargerThanTheScreen) {
  // Base window is 512 x 448; in each case the asked scale is too tall (3x is 1344 lines on a 1080
  // screen), so the next smaller one, 2x at 1024 x 896, is taken.
  struct Case {
    int screen_w, screen_h, scale;
    int w, h;  // the window taken
  } cases[] = {
      {1920, 1080, 3, 1024, 896},
      {1280, 720, 2, 512, 448},
      {2560, 1440, 4, 1536, 1344},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen_w << " x " << c.screen_h << " at " << c.scale << "x");
    mrvtest::XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.Start(c.screen_w, c.screen_h)) << "Xvfb did not start";
    mrvcfg::test::Reset();
    mrvcfg::Set("display.present", "fifo");
    mrvcfg::Set("display.window_scale", std::to_string(c.scale));
    ASSERT_TRUE(Vulkan::Context::init_loader(nullptr));
    auto r = std::make_unique<Renderer>();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(r->InitWindow());
    std::string log = ::testing::internal::GetCapturedStderr();
    // FindWindow locates the window by its title on the X server; the box must have the expected
    // size and lie wholly on the screen.
    const auto expect_taken = [&](const char* when) {
      const mrvtest::WindowBox box = mrvtest::FindWindow(xvfb.Name(), mrvtest::kGpuWindowTitle);
      ASSERT_TRUE(box.found) << when;
      EXPECT_EQ(box.width, c.w) << when;
      EXPECT_EQ(box.height, c.h) << when;
      EXPECT_GE(box.x, 0) << when;
      EXPECT_GE(box.y, 0) << when;
      EXPECT_LE(box.x + box.width, c.screen_w) << when;
      EXPECT_LE(box.y + box.height, c.screen_h) << when;
    };
    expect_taken("at start");
    EXPECT_EQ(r->platform->height, static_cast<uint32_t>(c.h));
    // The scale taken, from the height, e.g. 1344 / 448 = 3.
    const int fit = c.h / 448;
    EXPECT_EQ(r->window_fit, fit);
    // For the first case: "window: 3x does not fit the display (1920 x 1080 free): 2x".
    const std::string line = "window: " + std::to_string(c.scale) + "x does not fit the display (" +
                             std::to_string(c.screen_w) + " x " + std::to_string(c.screen_h) + " free): " +
                             std::to_string(fit) + "x";
    EXPECT_EQ(log.find(line) != std::string::npos, fit < c.scale) << log;

    // From the menu: the smallest window, put in the screen's bottom right corner, then the
    // chosen size again.
    mrvcfg::Set("display.window_scale", "1");
    r->ApplyDisplay();
    // The small window is put flush with the bottom right corner, so growing it back would cross
    // the screen's edge unless it is moved back on.
    SDL_SetWindowPosition(r->platform->window, c.screen_w - 512, c.screen_h - 448);
    mrvcfg::Set("display.window_scale", std::to_string(c.scale));
    ::testing::internal::CaptureStderr();
    r->ApplyDisplay();
    log = ::testing::internal::GetCapturedStderr();
    expect_taken("from the menu");
    EXPECT_EQ(log.find(line) != std::string::npos, fit < c.scale) << log;
    // The drawable reaches the new size asynchronously, so this polls as in
    // ResizeFollowsTheDrawable.
    for (int i = 0; i < 50 && r->platform->height != static_cast<uint32_t>(c.h); ++i) {
      r->PollWindow();
      SDL_Delay(2);
    }
    EXPECT_EQ(r->platform->height, static_cast<uint32_t>(c.h)) << "the drawable follows";

    // Each case has its own Xvfb, so the fixture's teardown steps are repeated here per case.
    SDL_Window* window = r->platform->window;
    r->device->wait_idle();
    r.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();
    mrvcfg::test::Reset();
  }
}

TEST_F(WindowTest, ClosingEndsTheProcessAtTheNextPresent) {
  PushWindowEvent(r_->platform->window, SDL_WINDOWEVENT_CLOSE);
  EXPECT_FALSE(r_->PollWindow());
  // EXPECT_EXIT runs the present in a child process, which must exit with status 0 and print
  // "window closed".
  EXPECT_EXIT(r_->Present(scanout_, true), ::testing::ExitedWithCode(0), "window closed");
}

TEST_F(WindowTest, MenuQuitClosesTheWindow) {
  mrvmenu::Host host = r_->MenuHost();
  // quit only marks the window dead, and shot only records the path.
  host.quit();
  EXPECT_FALSE(r_->platform->is_alive);
  host.shot("x/y.png");
  EXPECT_EQ(r_->shot_path, "x/y.png");
}

}  // namespace
}  // namespace mrvhost
