// mrv-gamesim's exit statuses of its own. Otherwise it exits with mrv-gpu's status (128 + n
// when a signal n ended mrv-gpu).
#pragma once

namespace mrvgame {

constexpr int kExitUsage = 2;       // a bad command line, refused before mrv-gpu starts
constexpr int kExitOwnError = 3;    // the mapping, a folder, mrv-gpu's start, or a scene failed
constexpr int kExitCannotRun = 127; // the child could not run the mrv-gpu program

}  // namespace mrvgame
