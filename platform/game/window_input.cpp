#include "platform/game/window_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/game/game_log.h"
#include "platform/os/shared_word.h"
#include "platform/os/split_text.h"

namespace mrvgame {

namespace {

constexpr const char* kWindowTitle = "Morvane Ardent (mrv-gpu)";
constexpr int kHandledWaitMs = 60000;  // a slow renderer (validation on a CPU driver) is waited for
constexpr unsigned long kPressAgainMs = 3;  // after the same key's release

bool Number(const std::string& text, long* out) {
  char* end = nullptr;
  *out = strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0';
}

bool ParseEntry(const std::string& entry, std::vector<InputAction>* out) {
  const std::vector<std::string> f = mrvos::SplitText(entry, ':');
  long v = 0, a = 0, b = 0, c = 1;
  if (f.size() < 2 || !Number(f[0], &v) || v < 0) return false;
  const uint32_t at = static_cast<uint32_t>(v);
  const std::string& kind = f[1];
  InputAction act;
  act.vsync = at;
  if (kind == "CLOSE" || kind == "EXPOSE") {
    if (f.size() != 2) return false;
    act.kind = kind == "CLOSE" ? InputAction::kClose : InputAction::kExpose;
    out->push_back(act);
    return true;
  }
  if (f.size() < 3) return false;
  if (kind == "KEY") {
    long hold = 0;
    if (f[2].empty() || (f.size() > 3 && (!Number(f[3], &hold) || hold < 0))) return false;
    act.kind = InputAction::kKeyDown;
    act.key = f[2];
    out->push_back(act);
    act.kind = InputAction::kKeyUp;
    act.vsync = at + static_cast<uint32_t>(hold);
    out->push_back(act);
    return true;
  }
  if (kind == "TYPE") {
    // The text may itself hold ":".
    const std::string text = entry.substr(f[0].size() + f[1].size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
      act.key = text.substr(i, 1);
      act.vsync = at + static_cast<uint32_t>(i);
      act.kind = InputAction::kKeyDown;
      out->push_back(act);
      act.kind = InputAction::kKeyUp;
      out->push_back(act);
    }
    return !text.empty();
  }
  if (kind == "WHEEL") {
    if (!Number(f[2], &a) || a == 0) return false;
    act.button = a > 0 ? 4 : 5;
    for (long i = 0; i < std::abs(a); ++i) {
      act.kind = InputAction::kButtonDown;
      out->push_back(act);
      act.kind = InputAction::kButtonUp;
      out->push_back(act);
    }
    return true;
  }
  if (f.size() < 4 || !Number(f[2], &a) || !Number(f[3], &b)) return false;
  act.x = static_cast<int>(a);
  act.y = static_cast<int>(b);
  if (kind == "RESIZE") {
    if (f.size() != 4 || a < 1 || b < 1) return false;
    act.kind = InputAction::kResize;
    out->push_back(act);
    return true;
  }
  act.kind = InputAction::kMove;
  if (kind == "MOVE") {
    out->push_back(act);
    return true;
  }
  if (kind != "CLICK" || (f.size() > 4 && (!Number(f[4], &c) || c < 1 || c > 9))) return false;
  out->push_back(act);
  act.button = static_cast<int>(c);
  act.kind = InputAction::kButtonDown;
  out->push_back(act);
  act.kind = InputAction::kButtonUp;
  act.vsync = at + 1;
  out->push_back(act);
  return true;
}

// The X side: the display, mrv-gpu's window and its place on the screen.
struct XInput {
  Display* display = nullptr;
  Window window = 0;
  bool failed = false;
  KeyCode released = 0;  // the key the last key action released
};

Window FindWindow(Display* d, Window under) {
  char* name = nullptr;
  if (XFetchName(d, under, &name) && name) {
    const bool match = strcmp(name, kWindowTitle) == 0;
    XFree(name);
    if (match) return under;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(d, children[i]);
  if (children) XFree(children);
  return found;
}

bool Ready(XInput& x) {
  if (x.failed) return false;
  if (!x.display) {
    int event, error, major, minor;
    x.display = XOpenDisplay(nullptr);
    if (!x.display || !XTestQueryExtension(x.display, &event, &error, &major, &minor)) {
      Log("--input: no X display with the XTest extension; no input is sent");
      x.failed = true;
      return false;
    }
  }
  if (!x.window) x.window = FindWindow(x.display, DefaultRootWindow(x.display));
  if (!x.window) Log("--input: mrv-gpu's window is not there (yet)");
  return x.window != 0;
}

KeyCode Keycode(Display* d, const std::string& name, bool* shift) {
  *shift = false;
  KeySym sym = NoSymbol;
  if (name.size() == 1) {
    // Latin-1 keysyms are the characters' codes.
    const unsigned char c = static_cast<unsigned char>(name[0]);
    sym = c;
    *shift = isupper(c) || strchr("~!@#$%^&*()_+{}|:\"<>?", c) != nullptr;
  } else {
    sym = XStringToKeysym(name.c_str());
  }
  return sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
}

// What a window manager sends for its close button and for Alt+F4.
void SendDeleteWindow(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
}

// A window of another colour over w, then taken away: the server paints it when it is
// mapped, and w is asked to draw what it uncovers (no compositor keeps w's pixels).
void CoverAndUncover(Display* d, Window w) {
  XWindowAttributes wa;
  if (!XGetWindowAttributes(d, w, &wa)) return;
  const Window root = DefaultRootWindow(d);
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(d, w, root, 0, 0, &rx, &ry, &child);
  XSetWindowAttributes sa{};
  sa.override_redirect = True;
  sa.background_pixel = 0xFF00FF;  // magenta on the test servers' TrueColor screens
  const Window cover = XCreateWindow(d, root, rx, ry, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height),
                                     0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &sa);
  XMapRaised(d, cover);
  XSync(d, False);
  XDestroyWindow(d, cover);
}

void Send(XInput& x, const InputAction& a) {
  Display* d = x.display;
  switch (a.kind) {
    case InputAction::kKeyDown:
    case InputAction::kKeyUp: {
      bool shift = false;
      const KeyCode code = Keycode(d, a.key, &shift);
      if (!code) {
        Log("--input: no key \"%s\"", a.key.c_str());
        return;
      }
      const bool down = a.kind == InputAction::kKeyDown;
      XSetInputFocus(d, x.window, RevertToPointerRoot, CurrentTime);
      const KeyCode shift_code = XKeysymToKeycode(d, XK_Shift_L);
      if (shift && down) XTestFakeKeyEvent(d, shift_code, True, CurrentTime);
      // A key pressed again straight after its release (entries of one vsync) comes a few
      // milliseconds later, as a player's fastest second press would: a release and a press
      // within the same millisecond are what the key's own repeat sends, and SDL reads them so.
      const unsigned long delay = down && code == x.released ? kPressAgainMs : CurrentTime;
      XTestFakeKeyEvent(d, code, down ? True : False, delay);
      if (shift && !down) XTestFakeKeyEvent(d, shift_code, False, CurrentTime);
      x.released = down ? 0 : code;
      break;
    }
    case InputAction::kMove: {
      int rx = 0, ry = 0;
      Window child;
      XTranslateCoordinates(d, x.window, DefaultRootWindow(d), a.x, a.y, &rx, &ry, &child);
      XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
      break;
    }
    case InputAction::kButtonDown:
    case InputAction::kButtonUp:
      XTestFakeButtonEvent(d, static_cast<unsigned>(a.button), a.kind == InputAction::kButtonDown, CurrentTime);
      break;
    case InputAction::kClose:
      SendDeleteWindow(d, x.window);
      break;
    case InputAction::kResize:
      XResizeWindow(d, x.window, static_cast<unsigned>(a.x), static_cast<unsigned>(a.y));
      break;
    case InputAction::kExpose:
      CoverAndUncover(d, x.window);
      break;
  }
  XSync(d, False);
}

// Waits until mrv-gpu has handled `count` vsyncs (or ended, or took too long).
void WaitHandled(GameSession& game, uint32_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandledWaitMs);
  while (mrvos::LoadAcquire(&game.Header()->renderer_vsync) < count && game.Alive() &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

bool ParseInput(const std::string& list, std::vector<InputAction>* actions, std::string* error) {
  actions->clear();
  if (list.empty()) return true;
  for (const std::string& entry : mrvos::SplitText(list, ',')) {
    if (!ParseEntry(entry, actions)) {
      *error = "bad --input entry \"" + entry + "\"";
      return false;
    }
  }
  std::stable_sort(actions->begin(), actions->end(),
                   [](const InputAction& a, const InputAction& b) { return a.vsync < b.vsync; });
  return true;
}

bool SendWindowInput(const std::vector<InputAction>& actions) {
  XInput x;
  const bool ready = Ready(x);
  if (ready) {
    for (const InputAction& a : actions) Send(x, a);
  }
  if (x.display) XCloseDisplay(x.display);
  return ready;
}

bool FindGpuWindow(int* x, int* y, int* width, int* height) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Window w = FindWindow(d, DefaultRootWindow(d));
  XWindowAttributes wa;
  Window child;
  const bool found = w && XGetWindowAttributes(d, w, &wa) &&
                     XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, x, y, &child);
  if (found) {
    *width = wa.width;
    *height = wa.height;
  }
  XCloseDisplay(d);
  return found;
}

void AddWindowInput(GameSession& game, std::vector<InputAction> actions) {
  struct State {
    std::vector<InputAction> actions;
    size_t next = 0;
    XInput x;
  };
  auto state = std::make_shared<State>();
  state->actions = std::move(actions);
  game.AddObserver([state](GameSession& g, const GpuMsg& msg, const uint8_t*) {
    if (msg.type != kGpuMsgVsync || state->next >= state->actions.size()) return;
    if (state->actions[state->next].vsync > msg.a) return;
    WaitHandled(g, msg.a > 0 ? msg.a - 1 : 0);
    const bool ready = Ready(state->x);
    for (; state->next < state->actions.size() && state->actions[state->next].vsync <= msg.a; ++state->next) {
      if (ready) Send(state->x, state->actions[state->next]);
    }
  });
}

}  // namespace mrvgame
