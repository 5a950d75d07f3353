// How the keyboard's queued events are shared out over the menu's frames: every press and
// repeat in a frame of its own where ImGui would see only one, text and modifiers kept in
// order around the keys, and repeats that cannot keep up with slow frames left out.
#include <gtest/gtest.h>

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "menu/key_queue.h"

namespace {

using mrvmenu::KeyEvent;

// Events written as words: "+BS" press, "-BS" release, "*BS" repeat, "'ab" text; a key name
// followed by "^" is pressed with Ctrl held.
KeyEvent Parse(const std::string& word) {
  KeyEvent e;
  if (word[0] == '\'') {
    e.kind = KeyEvent::kText;
    e.text = word.substr(1);
    return e;
  }
  e.kind = word[0] == '-' ? KeyEvent::kUp : KeyEvent::kDown;
  e.repeat = word[0] == '*';
  std::string name = word.substr(1);
  if (name.back() == '^') {
    e.mods = KMOD_LCTRL;
    name.pop_back();
  }
  const struct {
    const char* name;
    int scancode;
  } kNames[] = {{"BS", SDL_SCANCODE_BACKSPACE}, {"DEL", SDL_SCANCODE_DELETE}, {"DOWN", SDL_SCANCODE_DOWN},
                {"LEFT", SDL_SCANCODE_LEFT},    {"HOME", SDL_SCANCODE_HOME},    {"RET", SDL_SCANCODE_RETURN},
                {"Q", SDL_SCANCODE_Q},          {"E", SDL_SCANCODE_E},          {"A", SDL_SCANCODE_A},
                {"B", SDL_SCANCODE_B},          {"V", SDL_SCANCODE_V},          {"X", SDL_SCANCODE_X},
                {"SHIFT", SDL_SCANCODE_LSHIFT}, {"CTRL", SDL_SCANCODE_LCTRL}};
  for (const auto& n : kNames) {
    if (name == n.name) e.scancode = n.scancode;
  }
  EXPECT_NE(e.scancode, 0) << word;
  return e;
}

// The words of each frame, frames separated by " | ".
std::string Frames(const std::string& events) {
  std::deque<KeyEvent> queue;
  std::vector<std::string> words;
  std::istringstream in(events);
  for (std::string w; in >> w;) {
    queue.push_back(Parse(w));
    words.push_back(w);
  }
  std::string out;
  size_t at = 0;
  while (!queue.empty()) {
    const size_t n = mrvmenu::FrameShare(queue, true);
    if (n == 0) return out + " (stuck)";
    if (!out.empty()) out += " | ";
    for (size_t i = 0; i < n; ++i, ++at) {
      out += (i ? " " : "") + words[at];
      queue.pop_front();
    }
  }
  return out;
}

TEST(KeyQueue, EachPressThatActsHasAFrameOfItsOwn) {
  const struct {
    const char* events;
    const char* frames;
  } kCases[] = {
      // Three Downs sent together move three rows; Q pressed twice switches two tabs.
      {"+DOWN -DOWN +DOWN -DOWN +DOWN -DOWN", "+DOWN -DOWN | +DOWN -DOWN | +DOWN -DOWN"},
      {"+Q -Q +Q -Q", "+Q -Q | +Q -Q"},
      // Different keys too: ImGui acts on one move or edit key a frame.
      {"+BS -BS +DEL -DEL +LEFT -LEFT", "+BS -BS | +DEL -DEL | +LEFT -LEFT"},
      // A held key's repeats count, each in its frame.
      {"+BS *BS *BS -BS", "+BS | *BS | *BS -BS"},
      // Typed text alone comes whole: letters do not act.
      {"+A 'a -A +B 'b -B", "+A 'a -A +B 'b -B"},
      // Text before a key is read before it, as typed; text after it waits, or ImGui would
      // read it first.
      {"'ab +BS -BS", "'ab +BS -BS"},
      {"+BS -BS 'x", "+BS -BS | 'x"},
      // The Enter that opens a text field, then the edits typed at once, in order.
      {"+RET -RET +BS -BS +BS -BS +SHIFT +X 'X -X -SHIFT",
       "+RET -RET | +BS -BS | +BS -BS | +SHIFT +X 'X -X -SHIFT"},
      // A shortcut acts with the modifiers it was pressed with: Ctrl's release waits.
      {"+CTRL +V^ -V^ -CTRL 'z", "+CTRL +V^ -V^ | -CTRL 'z"},
      {"+CTRL +V^ -V^ +V^ -V^ -CTRL", "+CTRL +V^ -V^ | +V^ -V^ | -CTRL"},
      // A release and the next key's text go on; only what would be misread waits.
      {"+HOME -HOME +A 'a", "+HOME -HOME +A | 'a"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Frames(c.events), c.frames) << c.events;
}

// While the menu settles a move, a frame takes what comes before the next acting press only.
TEST(KeyQueue, APressWaitsWhileAMoveSettles) {
  const struct {
    const char* events;
    size_t taken;
  } kCases[] = {
      {"+DOWN -DOWN", 0},
      {"-DOWN 'ab +A 'c -A +DOWN -DOWN", 5},
      {"+SHIFT +A 'A", 3},
  };
  for (const auto& c : kCases) {
    std::deque<KeyEvent> queue;
    std::istringstream in(c.events);
    for (std::string w; in >> w;) queue.push_back(Parse(w));
    EXPECT_EQ(mrvmenu::FrameShare(queue, false), c.taken) << c.events;
  }
}

TEST(KeyQueue, RepeatsThatCannotKeepUpAreLeftOut) {
  const struct {
    const char* queue;
    SDL_Scancode key;
    bool kept;
  } kCases[] = {
      {"", SDL_SCANCODE_BACKSPACE, true},
      {"+BS -BS", SDL_SCANCODE_BACKSPACE, false},   // its press still waits
      {"*BS", SDL_SCANCODE_BACKSPACE, false},       // so does its last repeat
      {"+DEL *DEL -DEL", SDL_SCANCODE_BACKSPACE, true},  // another key's
      {"", SDL_SCANCODE_RETURN, false},             // the menu reads Enter, Space, Esc pressed only
      {"", SDL_SCANCODE_SPACE, false},
      {"", SDL_SCANCODE_ESCAPE, false},
      {"", SDL_SCANCODE_KP_ENTER, false},
  };
  for (const auto& c : kCases) {
    std::deque<KeyEvent> queue;
    std::istringstream in(c.queue);
    for (std::string w; in >> w;) queue.push_back(Parse(w));
    EXPECT_EQ(mrvmenu::KeepRepeat(queue, c.key), c.kept) << c.queue << " / scancode " << c.key;
  }
}

}  // namespace
