// The game's side of the settings record (GpuSettings at 0x800 of the mapping) and of the
// settings file both processes read.
//   --settings           log the record as the game reads it, at the first vsync it is valid
//                        and whenever it changes; at the end, the settings file's lines
//                        (MRV_CONFIG), as the game would read them at its next start
//   --open-menu V[,V..]  at these vsyncs the game asks for the menu (open_request + 1)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/game/game_session.h"

namespace mrvgame {

void AddSettingsWatch(GameSession& game);
void LogSettingsFile();
// A key's value ("section.name") as the settings file mrv-gpu will read holds it (*path:
// that file); empty when the file or the key is not there.
std::string SettingsFileValue(const std::string& key, std::string* path);
// False with *error when the list does not parse.
bool AddOpenRequests(GameSession& game, const std::string& list, std::string* error);
// The game asks for the menu once: open_request + 1. Returns the new count.
uint32_t RequestMenu(GameSession& game);

}  // namespace mrvgame
