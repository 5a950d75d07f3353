// Hostile inputs aimed at the rebuilt UI: art messages and snapshot markers that would make
// it keep pictures, and menu blocks and key guides that would make one frame's drawing
// huge. Each is a few kilobytes of messages, or no message at all (the blocks live in the
// mapping).
#include <algorithm>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/game_ui.h"
#include "platform/game/gif_packet.h"
#include "platform/game/gs_values.h"
#include "platform/game/hostile_scene.h"
#include "platform/game/menu_list.h"
#include "platform/os/shared_word.h"
#include "ui/gpu_ui_pointer.h"

namespace mrvgame::hostile {
namespace {

namespace reg = ParallelGS::reg;

constexpr uint32_t kPsmCt32 = 0, kPsmT8 = 19;

// --- art ---------------------------------------------------------------------------------

// The art snapshot marker: an A+D write to register 0x3F with "MRVM" in its high word, the
// snapshot number in its low byte and bit 9 for a snapshot of the current texture alone.
constexpr uint32_t kMarkerRegister = 0x3F;
constexpr uint64_t kMarker = uint64_t{0x4D52564D} << 32;
constexpr uint64_t kOneTexture = uint64_t{1} << 9;
constexpr uint32_t kArtAreaBlock = 0x3C00;  // the last 256 KiB of GS memory

// Every snapshot number of both kinds in one message of 512 writes (8 KiB), after a changed
// word in the art area (so no snapshot equals the last one) and a TEX0_1 of a 1024 x 1024
// texture (each snapshot of one texture copies all of its 4 MiB).
bool SnapshotMarkers(GameSession& game, uint32_t n) {
  const uint32_t word[2] = {n, ~n};
  GifPacket p = UploadPacket(kArtAreaBlock, 1, kPsmCt32, n % 64, 0, 2, 1, word, sizeof word);
  p.AdTag(1).Ad(reg::kTex0, gs::Tex0(0, 16, kPsmCt32, 10, 10, true, gs::kModulate));
  p.AdTag(512, true);
  for (uint64_t i = 0; i < 256; ++i) p.Ad(kMarkerRegister, kMarker | i).Ad(kMarkerRegister, kMarker | kOneTexture | i);
  return game.Send(kGpuMsgGif, 2, 0, p.Bytes().data(), p.Size());
}

// 100 images of 64 x 64 a vsync, each with an id never used before.
constexpr uint32_t kImagesPerVsync = 100, kImageSize = 64;
constexpr uint32_t kFirstImageId = 0x10000;
bool NewImages(GameSession& game, uint32_t n) {
  std::vector<uint32_t> pixels(kImageSize * kImageSize);
  for (uint32_t i = 0; i < kImagesPerVsync; ++i) {
    const uint32_t id = kFirstImageId + n * kImagesPerVsync + i;
    for (uint32_t p = 0; p < pixels.size(); ++p) pixels[p] = 0xFF000000u | (id * 2654435761u + p * 40503u);
    if (!game.Send(kGpuMsgArtImageSet, id, kImageSize | kImageSize << 16, pixels.data(),
                   static_cast<uint32_t>(pixels.size() * 4))) {
      return false;
    }
  }
  return true;
}

// 100 texture sets a vsync, each with an id never used before and no records.
constexpr uint32_t kSetsPerVsync = 100;
constexpr uint32_t kFirstSetId = 0x48000000;
bool EmptyTexsets(GameSession& game, uint32_t n) {
  for (uint32_t i = 0; i < kSetsPerVsync; ++i) {
    if (!game.Send(kGpuMsgArtTexset, kFirstSetId + n * kSetsPerVsync + i, 0)) return false;
  }
  return true;
}

// A texture cache kept full, and a flood of empty texture sets over it in every other run of
// kFloodRun vsyncs, so that one run of mrv-gpu holds the same frames with and without it:
// menus of kGpuUiMenuOps small live textures, three in turn (each texture counts its
// share of the cache: together they fill it), and 32,000 texture sets a vsync of no records
// (a message header alone), a quarter of them set 0, a quarter one set sent again and the
// rest ids not used for thousands of vsyncs (below the snapshots' numbers).
constexpr uint32_t kFloodRun = 10, kFloodSets = 32000, kFloodMenus = 3;
constexpr uint32_t kFloodSetAgain = 0x49000000, kFirstFloodSetId = 0x4A000000, kFloodSetIds = 0x10000000;

bool FloodVsync(uint32_t n) { return n / kFloodRun % 2 == 1; }

bool TexsetFlood(GameSession& game, uint32_t n) {
  MenuList l;
  for (uint32_t i = 0; i < kGpuUiMenuOps; ++i) {
    const uint32_t tbp = (n % kFloodMenus) * kGpuUiMenuOps + i;
    const uint64_t tex0 = gs::Tex0(tbp, 1, kPsmCt32, 3, 3, true, gs::kModulate);
    l.Sprite(static_cast<int32_t>(i % 64) * 8, static_cast<int32_t>(i / 64) * 14, 8, 8, tex0, 0, 0, 8, 8);
  }
  WriteMenu(game, l, n + 1);
  if (!FloodVsync(n)) return true;
  for (uint32_t i = 0; i < kFloodSets; ++i) {
    const uint32_t set = i % 4 == 0   ? 0
                         : i % 4 == 1 ? kFloodSetAgain
                                      : kFirstFloodSetId + (n * kFloodSets + i) % kFloodSetIds;
    if (!game.Send(kGpuMsgArtTexset, set, 0)) return false;
  }
  return true;
}

// --- the game menu block -----------------------------------------------------------------

void WriteList(GameSession& game, const MenuList& list, uint32_t n) { WriteMenu(game, list, n + 1); }

// The ops' positions spread over the screen, so that nothing is cheap because it is hidden.
void Spread(MenuList& list, uint32_t count) {
  std::vector<GpuUiMenuOp>& ops = list.Ops();
  const GpuUiMenuOp first = ops.back();
  while (ops.size() < count) {
    GpuUiMenuOp op = first;
    const auto i = static_cast<int32_t>(ops.size());
    op.x = (i * 37) % 480;
    op.y = (i * 23) % 420;
    ops.push_back(op);
  }
}

// Letters, a blank after every sixth and a line feed after every 60th byte.
std::string LongRun(size_t bytes) {
  std::string run(bytes, 'A');
  for (size_t i = 0; i < bytes; ++i) {
    run[i] = i % 60 == 59 ? '\n' : i % 7 == 6 ? ' ' : static_cast<char>('A' + i % 26);
  }
  return run;
}

// 2048 text runs, each the whole 32,767-byte run, to be fitted into 400 units.
bool LongTexts(GameSession& game, uint32_t n) {
  static const MenuList list = [] {
    MenuList l;
    l.Text(0, 0, LongRun(32767), 400);
    Spread(l, kGpuUiMenuOps);
    return l;
  }();
  WriteList(game, list, n);
  return true;
}

// 256 label runs, all on the same 32,767 bytes.
bool LongLabels(GameSession& game, uint32_t n) {
  static const MenuList list = [] {
    MenuList l;
    l.Label(0, 0, LongRun(32767));
    Spread(l, 256);
    return l;
  }();
  WriteList(game, list, n);
  return true;
}

// 1024 text runs of nothing but inline-icon codes, the other 1024 ops sprites none of which
// is an inline icon: every code looks for its icon among all ops.
bool IconRuns(GameSession& game, uint32_t n) {
  static const MenuList list = [] {
    MenuList l;
    std::string run;
    while (run.size() + 2 <= 32767) run += "\x02\x05";
    l.Text(0, 0, run, 0);
    Spread(l, kGpuUiMenuOps / 2);
    l.Sprite(0, 0, 16, 16, gs::Tex0(0x3000, 2, kPsmCt32, 7, 8, true, gs::kModulate), 0, 0, 16, 16);
    Spread(l, kGpuUiMenuOps);
    return l;
  }();
  WriteList(game, list, n);
  return true;
}

// 2047 framed panels over the whole screen, each on its own layer, and a number (boxes alone
// are no menu that is up).
bool Panels(GameSession& game, uint32_t n) {
  static const MenuList list = [] {
    MenuList l;
    for (uint32_t i = 0; i < kGpuUiMenuOps; ++i) l.Box(-(int)(i % 8), -(int)(i % 5), 520, 460, true, (int)i);
    l.Ops().back().kind = kMenuNumber;
    return l;
  }();
  WriteList(game, list, n);
  return true;
}

// 2048 sprites from the live GS memory a vsync, each a 1024 x 1024 texture the UI has not
// seen before (a different place in GS memory or palette each).
bool LiveTextures(GameSession& game, uint32_t n) {
  MenuList l;
  for (uint32_t i = 0; i < kGpuUiMenuOps; ++i) {
    const uint32_t k = n * kGpuUiMenuOps + i;
    const uint64_t tex0 = gs::Tex0(k & 0x3FFF, 16, i % 2 ? kPsmT8 : kPsmCt32, 10, 10, true, gs::kModulate,
                                   (k >> 14) & 0x3FFF);
    l.Sprite(static_cast<int32_t>(i % 64) * 8, static_cast<int32_t>(i / 64) * 14, 8, 8, tex0, 0, 0, 1024, 1024);
  }
  WriteList(game, l, n);
  return true;
}

// --- key guides --------------------------------------------------------------------------

void Put16(GpuUiKeyGuideRow& row, size_t at, int v) {
  const auto s = static_cast<int16_t>(v);
  std::memcpy(reinterpret_cast<uint8_t*>(&row) + at, &s, sizeof s);
}

// All four tables full: panels as wide as the game's numbers go, each with a text row, and
// textured quads over the whole screen.
bool KeyGuides(GameSession& game, uint32_t n) {
  GpuUiKeyGuide g{};
  g.stamp = n + 1;
  g.count = kGpuUiKeyGuideRows;
  for (int r = 0; r < kGpuUiKeyGuideRows; ++r) {
    GpuUiKeyGuideRow& row = g.rows[r];
    row.x = -1000 + r;
    row.y = (r * 7) % 440;
    switch (r % 3) {
      case 0:
        row.kind = kKgPanel;
        KgWrite<int32_t, 12>(row, 1 << 30);
        break;
      case 1:
        row.kind = kKgText;
        std::fill(KgText(row), KgText(row) + kGpuUiKeyGuideTextBytes - 1, 'W');
        break;
      default:
        // Corners (x, y), +44, +48, +52 far outside the screen; texels of the menu sheet.
        row.kind = kKgQuad;
        KgWrite<uint64_t, 20>(row, gs::Tex0(0x3000, 2, kPsmCt32, 7, 8, true, gs::kModulate));
        for (auto [at, v] : {std::pair{32, 128}, {38, 256}, {12, 128}, {14, 256}}) Put16(row, at, v);
        for (auto [at, v] : {std::pair{44, 2000}, {46, -1000}, {48, -1000}, {50, 2000}, {52, 2000}, {54, 2000}}) {
          Put16(row, at, v);
        }
        KgWrite<uint32_t, 40>(row, 0x80808080u);
        break;
    }
  }
  for (int t = 0; t < kGpuUiKeyGuideTables; ++t) WriteKeyGuide(game, t, g);
  return true;
}

// --- the message loop --------------------------------------------------------------------

// 1,000 privileged register writes a vsync whose payload is shorter than the register.
bool ShortRegisterWrites(GameSession& game, uint32_t n) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  for (uint32_t i = 0; i < 1000; ++i) {
    if (!game.Send(kGpuMsgPrivReg, 0x70, 0, bytes, (n + i) % 5)) return false;
  }
  return true;
}

// --- sequence words ----------------------------------------------------------------------

// Writes of the dialog block and of the pointer record's game half that never end: their
// sequence words are made odd once and left so.
bool SeqsLeftOdd(GameSession& game) {
  uint32_t* dialog = reinterpret_cast<uint32_t*>(game.Base() + kGpuUiDialogOffset);
  uint32_t* pointer = &reinterpret_cast<GpuUiPointer*>(game.Base() + kGpuUiPointerOffset)->game.seq;
  for (uint32_t* seq : {dialog, pointer}) {
    if ((mrvos::LoadRelaxed(seq) & 1) == 0) mrvos::BeginSeqWrite(seq);
  }
  return true;
}

const Case kUiCases[] = {
    {"art-markers", "one 8 KiB GIF message a vsync: the art snapshot marker for every snapshot number, "
     "of the whole art area and of a 1024 x 1024 texture", kRebuiltUi, nullptr, SnapshotMarkers},
    {"art-images", "100 images of 64 x 64 a vsync, each with a new id", kRebuiltUi, nullptr, NewImages},
    {"art-texsets", "100 texture sets a vsync, each with a new id and no records", kRebuiltUi, nullptr,
     EmptyTexsets},
    {"art-texset-flood", "a menu of 2048 small live textures, three in turn, that fills the texture cache, "
     "and in every other run of 10 vsyncs 32,000 texture sets a vsync with no records (set 0, one set sent "
     "again, new ids)", kRebuiltUi, nullptr, TexsetFlood},
    {"live-textures", "a menu of 2048 sprites a vsync, each a 1024 x 1024 texture of the live GS memory "
     "not asked for before", kRebuiltUi, nullptr, LiveTextures},
    {"menu-texts", "a menu of 2048 text runs of 32,767 bytes each", kRebuiltUi, nullptr, LongTexts},
    {"menu-labels", "a menu of 256 labels on one run of 32,767 bytes", kRebuiltUi, nullptr, LongLabels},
    {"menu-icons", "a menu of 1024 text runs of inline-icon codes and 1024 sprites, none an inline icon",
     kRebuiltUi, nullptr, IconRuns},
    {"menu-panels", "a menu of 2047 framed panels over the whole screen and a number", kRebuiltUi, nullptr, Panels},
    {"key-guides", "all four key-guide tables full of screen-wide panels, texts and quads", kRebuiltUi,
     nullptr, KeyGuides},
    {"short-registers", "1,000 privileged register writes a vsync with fewer than 8 bytes each", 0, nullptr,
     ShortRegisterWrites},
    {"seqs-left-odd", "writes of the dialog block and of the pointer record's game half begun and never ended: "
     "their sequence words left odd", 0, SeqsLeftOdd, nullptr},
};

}  // namespace

std::span<const Case> UiCases() { return kUiCases; }

}  // namespace mrvgame::hostile
