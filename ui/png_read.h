// PNG files of the user's art overrides and prompt icon sets, decoded to RGBA8.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mrvui {

// False when the file does not open or does not decode; *pixels then stays untouched.
// Pixels are RGBA8 with red in the low byte, row-major.
bool ReadPng(const std::string& path, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height);

}  // namespace mrvui
