// docs/porting.md tells a porting engineer the mapping's layout: its tables of header words,
// message types and blocks must say what the headers define, column by column, and its exit
// statuses of mrv-gamesim what the program returns.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/gpu_audio_ring.h"
#include "guide_tables.h"
#include "host/gpu_shm.h"
#include "input/gpu_pad.h"
#include "menu/gpu_settings.h"
#include "platform/game/exit_status.h"
#include "temp_dir.h"
#include "ui/gpu_ui_blocks.h"
#include "ui/gpu_ui_menu.h"
#include "ui/gpu_ui_pointer.h"

namespace {

using mrvtest::GuideRow;
using mrvtest::GuideTable;
using mrvtest::PortingGuide;

// Formats one number with a printf format into a 32-byte buffer, so longer results are cut to 31
// characters; with "0x%02llX", 8 gives "0x08" and 0x400 gives "0x400".
std::string Hex(const char* format, unsigned long long v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string Source(const std::string& file) { return mrvtest::ReadFile(std::string(MRV_SOURCE_DIR "/") + file); }

// The line of `text` that holds `what`; empty when none does.
std::string LineWith(const std::string& text, const std::string& what) {
  // A `what` that is not found yields "", which the callers treat the same as a missing line.
  const size_t at = text.find(what);
  if (at == std::string::npos) return "";
  // On the first line, rfind finds no newline and returns npos, and npos + 1 wraps to 0, so the
  // line starts at the text's start.
  const size_t start = text.rfind('\n', at) + 1;
  // On the last line, find returns npos, and npos - start is still huge, so substr takes the rest
  // of the text.
  return text.substr(start, text.find('\n', at) - start);
}

// The word after `marker` on the line of `text` that holds `what` ("" when missing).
std::string WordAfter(const std::string& text, const std::string& what, const std::string& marker) {
  // Only the first line holding `what` is searched. A marker that sits only on a later line gives
  // "".
  const std::string line = LineWith(text, what);
  const size_t at = line.find(marker);
  if (at == std::string::npos) return "";
  const size_t from = at + marker.size();
  // The word ends at the first space, ';', ':' or '('. With the marker "// 0x40 ", the comment "//
  // 0x40 game: ..." gives "game". With none of those characters, the word runs to the line's end.
  return line.substr(from, line.find_first_of(" ;:(", from) - from);
}

// The headers of the guide's first table, each with the types it says it defines.
std::vector<std::pair<std::string, std::vector<std::string>>> LayoutHeaders() {
  // Row 0 is the header row and is skipped. Every other row needs at least two cells: the file in
  // backticks, then what it defines.
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  const auto table = GuideTable(PortingGuide(), "The layouts are defined in C++ headers");
  for (size_t i = 1; i < table.size(); ++i) {
    std::vector<std::string> names;
    const std::string& defines = table[i][1];
    // Each pair of backticks in the defines cell gives one name, so "`GpuPad`, `kGpuPadOffset`"
    // gives both. Jumping `at` to the closing backtick keeps it from opening the next name, and a
    // lone last backtick is ignored.
    for (size_t at = defines.find('`'); at != std::string::npos; at = defines.find('`', at + 1)) {
      const size_t end = defines.find('`', at + 1);
      if (end == std::string::npos) break;
      names.push_back(defines.substr(at + 1, end - at - 1));
      at = end;
    }
    // Dropping the first and last character strips the file cell's backticks: "`input/gpu_pad.h`"
    // becomes "input/gpu_pad.h".
    out.emplace_back(table[i][0].substr(1, table[i][0].size() - 2), names);
  }
  return out;
}

// The name must be followed by a space or ';', so "struct GpuPad {" counts, but "struct
// GpuPadState" does not count as declaring GpuPad.
bool Declares(const std::string& source, const std::string& name) {
  for (const char* form : {"struct ", "enum ", "using "}) {
    if (source.find(form + name + " ") != std::string::npos || source.find(form + name + ";") != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST(PortingGuide, EachHeaderDefinesWhatTheGuideSays) {
  const auto headers = LayoutHeaders();
  // At least ten headers must be found. This also fails when the table's heading is not found at
  // all, because GuideTable then gives no rows.
  ASSERT_GE(headers.size(), 10u);
  for (const auto& [file, names] : headers) {
    const std::string source = Source(file);
    ASSERT_FALSE(source.empty()) << file;
    for (const std::string& name : names) {
      // Only the type names, those beginning with "Gpu", are looked for. Constants such as kGpu...
      // offsets in the same cell are not checked here.
      if (name.rfind("Gpu", 0) == 0) {
        EXPECT_TRUE(Declares(source, name)) << file << " does not declare " << name;
      }
    }
  }
}

// Every layout type the mapping's header names (in code or comment) is one a layout header
// declares: a porting engineer looks them up by these names.
TEST(PortingGuide, TheMappingHeaderNamesOnlyTypesThatExist) {
  std::string declared_in_all;
  // All layout headers are joined into one text, so a type may be declared in any of them.
  for (const auto& [file, names] : LayoutHeaders()) declared_in_all += Source(file);
  const std::string header = Source("host/gpu_shm.h");
  std::set<std::string> named;
  for (size_t at = header.find("Gpu"); at != std::string::npos; at = header.find("Gpu", at + 1)) {
    // A "Gpu" preceded by a letter, digit or '_' sits inside another identifier, such as
    // kGpuMagic, and is skipped.
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(header[at - 1])) || header[at - 1] == '_')) continue;
    size_t end = at + 3;
    while (end < header.size() && (std::isalnum(static_cast<unsigned char>(header[end])) || header[end] == '_')) ++end;
    // A name is kept only when an upper-case letter follows "Gpu": "GpuHeader" is kept, while
    // "Gpu" alone or "Gpu_x" is not.
    if (end > at + 3 && std::isupper(static_cast<unsigned char>(header[at + 3]))) named.insert(header.substr(at, end - at));
  }
  ASSERT_FALSE(named.empty());
  for (const std::string& name : named) EXPECT_TRUE(Declares(declared_in_all, name)) << name;
}

TEST(PortingGuide, HeaderWordsAreWhereAndByWhomTheHeaderSays) {
  const std::string guide = PortingGuide();
  ASSERT_FALSE(guide.empty());
  const std::string header = Source("host/gpu_shm.h");
  ASSERT_FALSE(header.empty());
  const auto table = GuideTable(guide, "`GpuHeader` is the");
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
    SCOPED_TRACE(w.name);
    const auto row = GuideRow(table, std::string("`") + w.name + "`");
    ASSERT_GE(row.size(), 3u);
    // Offsets are compared as at least two upper-case hex digits, so offset 8 must appear in the
    // guide as "0x08".
    EXPECT_EQ(row[1], Hex("0x%02llX", w.offset));
    // The header's comment on the field: "// 0x40 game: ..."
    const std::string writer = WordAfter(header, std::string(" ") + w.name + ";", Hex("// 0x%02llX ", w.offset));
    ASSERT_FALSE(writer.empty());
    EXPECT_EQ(row[2], writer);
  }
  // The magic is printed in upper-case hex without padding, next to its four-character text.
  EXPECT_NE(guide.find(Hex("`magic` (0x%llX, \"MGPU\")", kGpuMagic)), std::string::npos);
  EXPECT_NE(guide.find("`version` (" + std::to_string(kGpuVersion) + ")"), std::string::npos);
  EXPECT_NE(guide.find("| 1 (`kGpuStatusReady`)"), std::string::npos);
  EXPECT_EQ(kGpuStatusReady, 1u);
  EXPECT_NE(guide.find("| 2 (`kGpuStatusFailed`)"), std::string::npos);
  EXPECT_EQ(kGpuStatusFailed, 2u);
}

TEST(PortingGuide, MessageTypesCarryTheirNumbers) {
  const std::string guide = PortingGuide();
  const struct {
    uint32_t type;
    const char* name;
  } types[] = {
      {kGpuMsgWrap, "Wrap"},         {kGpuMsgGif, "Gif"},       {kGpuMsgPrivReg, "PrivReg"},
      {kGpuMsgVsync, "Vsync"},       {kGpuMsgReadVram, "ReadVram"}, {kGpuMsgReadFifo, "ReadFifo"},
      {kGpuMsgQuit, "Quit"},         {kGpuMsgNativeBatch, "NativeBatch"}, {kGpuMsgArtTexset, "ArtTexset"},
      {kGpuMsgArtImageSet, "ArtImageSet"}, {kGpuMsgSetup, "Setup"},
  };
  // Adding a message type without listing it here changes the count and stops the build, so every
  // type's row stays checked.
  static_assert(std::size(types) == kGpuMsgTypeCount);
  for (const auto& t : types) {
    // The type's number and name sit in separate cells: "| N | `Name` |".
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
    // Unlike message types, a native kind's number and name share one cell: "| N `Name` |".
    const std::string row = "| " + std::to_string(k.kind) + " `" + k.name + "` |";
    EXPECT_NE(guide.find(row), std::string::npos) << row;
  }
}

// The guards the table names, as the headers lay them out.
static_assert(offsetof(GpuPad, seq) == 0 && offsetof(GpuSettings, seq) == 0);
static_assert(offsetof(GpuUiDialog, seq) == 0 && offsetof(GpuUiBattle, seq) == 0);
static_assert(offsetof(GpuUiCommands, seq) == 0 && offsetof(GpuUiDamage, seq) == 0);
static_assert(offsetof(GpuUiKeyGuide, seq) == 0 && offsetof(GpuUiMenu, seq) == 0);
// The pointer block has two halves, each with its own seq. The game half starts at 104, the count
// that the block test below requires in the guide's "renderer writes the first ... bytes".
static_assert(offsetof(GpuUiPointer, renderer.seq) == 0 && offsetof(GpuUiPointer, game.seq) == 104);
static_assert(offsetof(GpuHeader, write_pos) != offsetof(GpuHeader, read_pos));        // the ring's positions
static_assert(offsetof(GpuAudioRing, write) != offsetof(GpuAudioRing, read));          // the audio ring's
// The reply area's guard is the header word at 0xC0.
static_assert(offsetof(GpuHeader, reply_token) == 0xC0);                               // the reply area's

TEST(PortingGuide, BlocksAreWhereWhoseAndHowGuardedTheHeadersSay) {
  const std::string guide = PortingGuide();
  // Each row has six cells: name, offset in unpadded hex, size in decimal, writer, guard, and the
  // declaring header in backticks.
  const auto table = GuideTable(guide, "*Checked: every column.*");
  const struct {
    const char* name;
    uint64_t offset, size;
    const char* guard;
    const char* header;      // where the block is declared
    const char* declared;    // what declares it there
    const char* writer_file;  // the comment that names its writer: file and what its line holds
    const char* writer_line;
  } blocks[] = {
      {"`GpuHeader`", kGpuHeaderOffset, sizeof(GpuHeader), "none", "host/gpu_shm.h", "struct GpuHeader {",
       "host/gpu_shm.h", "kGpuHeaderOffset ="},
      {"`GpuPad`", kGpuPadOffset, sizeof(GpuPad), "`seq`", "input/gpu_pad.h", "struct GpuPad {", "host/gpu_shm.h",
       "kGpuPadOffset ="},
      {"`GpuUiPointer`", kGpuUiPointerOffset, sizeof(GpuUiPointer), "a `seq` for each half", "ui/gpu_ui_pointer.h",
       "struct GpuUiPointer {", "host/gpu_shm.h", "kGpuUiPointerOffset ="},
      {"`GpuSettings`", kGpuSettingsOffset, sizeof(GpuSettings), "`seq`", "menu/gpu_settings.h",
       "struct GpuSettings {", "host/gpu_shm.h", "kGpuSettingsOffset ="},
      {"`GpuUiDialog`", kGpuUiDialogOffset, sizeof(GpuUiDialog), "`seq`", "ui/gpu_ui_blocks.h",
       "struct GpuUiDialog {", "host/gpu_shm.h", "kGpuUiDialogOffset ="},
      {"`GpuUiBattle`", kGpuUiBattleOffset, sizeof(GpuUiBattle), "`seq`", "ui/gpu_ui_blocks.h",
       "struct GpuUiBattle {", "host/gpu_shm.h", "kGpuUiBattleOffset ="},
      {"`GpuUiCommands`", kGpuUiCommandsOffset, sizeof(GpuUiCommands), "`seq`", "ui/gpu_ui_blocks.h",
       "struct GpuUiCommands {", "host/gpu_shm.h", "kGpuUiCommandsOffset ="},
      {"`GpuUiDamage`", kGpuUiDamageOffset, sizeof(GpuUiDamage), "`seq`", "ui/gpu_ui_blocks.h",
       "struct GpuUiDamage {", "host/gpu_shm.h", "kGpuUiDamageOffset ="},
      {"`GpuUiKeyGuide`", kGpuUiKeyGuideOffset, sizeof(GpuUiKeyGuide), "`seq`", "ui/gpu_ui_blocks.h",
       "struct GpuUiKeyGuide {", "host/gpu_shm.h", "kGpuUiKeyGuideOffset ="},
      {"`GpuUiMenu`", kGpuUiMenuOffset, sizeof(GpuUiMenu), "`seq`", "ui/gpu_ui_menu.h", "struct GpuUiMenu {",
       "host/gpu_shm.h", "kGpuUiMenuOffset ="},
      {"ring", kGpuRingOffset, kGpuRingSize, "positions", "host/gpu_shm.h", "kGpuRingOffset =", "host/gpu_shm.h",
       "kGpuRingOffset ="},
      {"reply area", kGpuReplyOffset, kGpuReplySize, "`reply_token`", "host/gpu_shm.h", "kGpuReplyOffset =",
       "host/gpu_shm.h", "kGpuReplyOffset ="},
      {"`GpuAudioRing`", kGpuAudioRingOffset, kGpuAudioRingArea, "positions", "audio/gpu_audio_ring.h",
       "struct GpuAudioRing {", "audio/gpu_audio_ring.h", "kGpuAudioRingOffset ="},
  };
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.name);
    const auto row = GuideRow(table, b.name);
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[1], Hex("0x%llX", b.offset));
    EXPECT_EQ(row[2], std::to_string(b.size));
    // The writer is the word after "writer: " on the line that defines the block's offset
    // constant. For the audio ring, that line is in its own header, not in the mapping's header.
    const std::string writer = WordAfter(Source(b.writer_file), b.writer_line, "writer: ");
    ASSERT_FALSE(writer.empty()) << "no writer named in " << b.writer_file;
    EXPECT_EQ(row[3], writer);
    EXPECT_EQ(row[4], b.guard);
    EXPECT_EQ(row[5], std::string("`") + b.header + "`");
    // Only a substring is matched, such as "struct GpuPad {", so the declaration must keep that
    // exact spacing.
    EXPECT_NE(Source(b.header).find(b.declared), std::string::npos) << b.header;
  }
  // The key guide blocks are described as a stride apart, printed in hex.
  EXPECT_NE(guide.find(Hex("0x%llX", kGpuUiKeyGuideStride) + " apart"), std::string::npos);
  EXPECT_NE(guide.find(Hex("0x%llX bytes (`kGpuShmSize`)", kGpuShmSize)), std::string::npos);
  EXPECT_NE(guide.find("renderer writes the first " + std::to_string(offsetof(GpuUiPointer, game)) + " bytes"),
            std::string::npos);
}

TEST(PortingGuide, GamesimStatusesAreTheProgramsOwn) {
  const auto table = GuideTable(PortingGuide(), "`mrv-gamesim`'s own statuses");
  ASSERT_FALSE(table.empty());
  // Each of the program's own statuses needs a row of exactly two cells: the number and its
  // meaning.
  for (int status : {mrvgame::kExitUsage, mrvgame::kExitOwnError, mrvgame::kExitCannotRun}) {
    EXPECT_EQ(GuideRow(table, std::to_string(status)).size(), 2u) << status;
  }
  // Each row of the table is one of these (or mrv-gpu's own).
  for (size_t i = 1; i < table.size(); ++i) {
    const std::string& first = table[i][0];
    EXPECT_TRUE(first == "`mrv-gpu`'s" || first == std::to_string(mrvgame::kExitUsage) ||
                first == std::to_string(mrvgame::kExitOwnError) || first == std::to_string(mrvgame::kExitCannotRun))
        << first;
  }
}

}  // namespace
