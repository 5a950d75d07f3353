#include "host/screenshot_file.h"

#include <algorithm>
#include <cstring>

#include "platform/os/atomic_file.h"
#include "platform/os/png_write.h"


namespace mrvhost {

std::vector<uint8_t> RgbFromRgba(const uint8_t* rgba, uint32_t width, uint32_t height,
                                 uint64_t row_bytes) {
  std::vector<uint8_t> rgb(uint64_t{width} * height * 3);
  uint8_t* out = rgb.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = rgba + y * row_bytes;
    for (uint32_t x = 0; x < width; ++x, out += 3) memcpy(out, row + x * 4, 3);
  }
  return rgb;
}

bool WriteScreenshotPng(const std::string& path, const std::vector<uint8_t>& rgb, uint32_t width,
                        uint32_t height) {
  mrvos::MakeParentFolders(path);
  return uint64_t{width} * height * 3 == rgb.size() &&
         mrvos::WritePng(path, width, height, 3, rgb.data(), uint64_t{width} * 3);
}

std::string MenuScreenshotPath(const std::string& folder_setting, const std::string& user_profile,
                               std::time_t when) {
  std::string folder;
  if (!folder_setting.empty()) {
    folder = folder_setting;
  } else if (!user_profile.empty()) {
    folder = user_profile;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    folder += "/Pictures/mrv";
  } else {
    folder.push_back('.');
  }
  std::tm local{};
  localtime_r(&when, &local);
  char name[64];
  strftime(name, sizeof name, "/mrv_%Y%m%d_%H%M%S.png", &local);
  return folder + name;
}

}  // namespace mrvhost
