// --play FILE: sends a stream file's records in order. Each request (ReadVram, ReadFifo,
// Setup) waits for its token, and its reply bytes go to out_dir (made beforehand) as
// vram_<token>.bin, fifo_<token>.bin or setup_<token>.bin.
#pragma once
#include <string>

#include "platform/game/game_session.h"
#include "platform/game/stream_file.h"

namespace mrvgame {

// Plays `file`, opened from `path` (which the log lines name). False, with the reason
// logged, on a bad record, a reply that cannot be written, a request whose token would be
// mistaken for the last answer, or when mrv-gpu ended. *quit_sent tells whether the file's
// Quit went out (playing stops there).
bool PlayStream(GameSession& game, StreamFile& file, const std::string& path,
                const std::string& out_dir, bool* quit_sent);

// Creates dir and its parents; false with *error (the path and the system's reason) when
// that fails.
bool MakeDirs(const std::string& dir, std::string* error);
bool WriteFile(const std::string& path, const void* data, size_t size);

}  // namespace mrvgame
