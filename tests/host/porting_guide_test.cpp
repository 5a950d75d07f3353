// docs/porting.md tells a porting engineer the mapping's layout: its tables of header words,
// message types and blocks must say what the headers define.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "audio/gpu_audio_ring.h"
#include "host/gpu_shm.h"
#include "input/gpu_pad.h"
#include "menu/gpu_settings.h"
#include "temp_dir.h"
#include "ui/gpu_ui_blocks.h"
#include "ui/gpu_ui_menu.h"
#include "ui/gpu_ui_pointer.h"

namespace {

std::string Guide() { return mrvtest::ReadFile(MRV_DOCS_DIR "/porting.md"); }

std::string Hex(const char* format, unsigned long long v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

TEST(PortingGuide, HeaderWordsAreWhereTheHeaderPutsThem) {
  const std::string guide = Guide();
  ASSERT_FALSE(guide.empty());
  const struct {
    const char* name;
    size_t offset;
  } words[] = {
      {"magic", offsetof(GpuHeader, magic)},
      {"version", offsetof(GpuHeader, version)},
      {"write_pos", offsetof(GpuHeader, write_pos)},
      {"reader_sleeping", offsetof(GpuHeader, reader_sleeping)},
      {"game_vsync", offsetof(GpuHeader, game_vsync)},
      {"read_pos", offsetof(GpuHeader, read_pos)},
      {"writer_sleeping", offsetof(GpuHeader, writer_sleeping)},
      {"reply_token", offsetof(GpuHeader, reply_token)},
      {"status", offsetof(GpuHeader, status)},
      {"renderer_vsync", offsetof(GpuHeader, renderer_vsync)},
  };
  for (const auto& w : words) {
    const std::string row = std::string("| `") + w.name + "` | " + Hex("0x%02llX", w.offset) + " |";
    EXPECT_NE(guide.find(row), std::string::npos) << row;
  }
  EXPECT_NE(guide.find(Hex("`magic` (0x%llX, \"MGPU\")", kGpuMagic)), std::string::npos);
  EXPECT_NE(guide.find("`version` (" + std::to_string(kGpuVersion) + ")"), std::string::npos);
  EXPECT_NE(guide.find("| 1 (`kGpuStatusReady`)"), std::string::npos);
  EXPECT_EQ(kGpuStatusReady, 1u);
  EXPECT_NE(guide.find("| 2 (`kGpuStatusFailed`)"), std::string::npos);
  EXPECT_EQ(kGpuStatusFailed, 2u);
}

TEST(PortingGuide, MessageTypesCarryTheirNumbers) {
  const std::string guide = Guide();
  const struct {
    uint32_t type;
    const char* name;
  } types[] = {
      {kGpuMsgWrap, "Wrap"},         {kGpuMsgGif, "Gif"},       {kGpuMsgPrivReg, "PrivReg"},
      {kGpuMsgVsync, "Vsync"},       {kGpuMsgReadVram, "ReadVram"}, {kGpuMsgReadFifo, "ReadFifo"},
      {kGpuMsgQuit, "Quit"},         {kGpuMsgNativeBatch, "NativeBatch"}, {kGpuMsgArtTexset, "ArtTexset"},
      {kGpuMsgArtImageSet, "ArtImageSet"}, {kGpuMsgSetup, "Setup"},
  };
  static_assert(std::size(types) == kGpuMsgTypeCount);
  for (const auto& t : types) {
    const std::string row = "| " + std::to_string(t.type) + " | `" + t.name + "` |";
    EXPECT_NE(guide.find(row), std::string::npos) << row;
  }
  const struct {
    uint32_t kind;
    const char* name;
  } kinds[] = {
      {kGpuNativeNone, "None"},         {kGpuNativeSet0Strip, "Set0Strip"}, {kGpuNativeSkinDraw, "SkinDraw"},
      {kGpuNativeSkinPalette, "SkinPalette"}, {kGpuNativeEnvRepeat, "EnvRepeat"}, {kGpuNativeCamera, "Camera"},
      {kGpuNativeSet0Lit, "Set0Lit"},   {kGpuNativeObjectId, "ObjectId"},
  };
  for (const auto& k : kinds) {
    const std::string row = "| " + std::to_string(k.kind) + " `" + k.name + "` |";
    EXPECT_NE(guide.find(row), std::string::npos) << row;
  }
}

TEST(PortingGuide, BlocksLieWhereTheMappingPutsThem) {
  const std::string guide = Guide();
  const struct {
    const char* name;
    uint64_t offset, size;
  } blocks[] = {
      {"`GpuHeader`", kGpuHeaderOffset, sizeof(GpuHeader)},
      {"`GpuPad`", kGpuPadOffset, sizeof(GpuPad)},
      {"`GpuUiPointer`", kGpuUiPointerOffset, sizeof(GpuUiPointer)},
      {"`GpuSettings`", kGpuSettingsOffset, sizeof(GpuSettings)},
      {"`GpuUiDialog`", kGpuUiDialogOffset, sizeof(GpuUiDialog)},
      {"`GpuUiBattle`", kGpuUiBattleOffset, sizeof(GpuUiBattle)},
      {"`GpuUiCommands`", kGpuUiCommandsOffset, sizeof(GpuUiCommands)},
      {"`GpuUiDamage`", kGpuUiDamageOffset, sizeof(GpuUiDamage)},
      {"`GpuUiKeyGuide`", kGpuUiKeyGuideOffset, sizeof(GpuUiKeyGuide)},
      {"`GpuUiMenu`", kGpuUiMenuOffset, sizeof(GpuUiMenu)},
      {"ring", kGpuRingOffset, kGpuRingSize},
      {"reply area", kGpuReplyOffset, kGpuReplySize},
      {"`GpuAudioRing`", kGpuAudioRingOffset, kGpuAudioRingArea},
  };
  for (const auto& b : blocks) {
    const std::string row =
        std::string("| ") + b.name + " | " + Hex("0x%llX", b.offset) + " | " + std::to_string(b.size) + " |";
    EXPECT_NE(guide.find(row), std::string::npos) << row;
  }
  EXPECT_NE(guide.find(Hex("0x%llX", kGpuUiKeyGuideStride) + " apart"), std::string::npos);
  EXPECT_NE(guide.find(Hex("0x%llX bytes (`kGpuShmSize`)", kGpuShmSize)), std::string::npos);
}

}  // namespace
