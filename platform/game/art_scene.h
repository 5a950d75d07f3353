// The art scene as a game sends it: its UI art once (a texture set of icons, an RGBA title
// picture, the same art uploaded into the GS's art area followed by the snapshot marker,
// and an 8-bit crest texture snapshotted on its own), then each vsync a 2D screen the GS
// draws from that art: a backdrop, a panel, the icons, the title picture and the crest. The
// same pieces are key-guide sprites of table 1, one from each source of art (the texture
// set, the area snapshot, the crest's snapshot, the live GS memory), so the rebuilt UI
// draws them over the GS's.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/game/game_session.h"
#include "platform/game/gif_packet.h"
#include "ui/gpu_ui_blocks.h"

namespace mrvgame::art {

// The icon sheet: two 32 x 32 icons side by side, PSMCT32, GS alpha (0x80 opaque). It is
// sent as texture set kIconSet and uploaded into the art area at kIconTbp.
constexpr uint32_t kIconSet = 0x41525401;
constexpr uint32_t kIconWidth = 64, kIconHeight = 32;
constexpr uint32_t kIconTbp = 0x3C00;  // GS block of the art area's start (0x3C0000)
// The title picture: image kTitleImage (RGBA8) and, for the GS, at kTitleTbp.
constexpr uint32_t kTitleImage = 1;
constexpr uint32_t kTitleWidth = 96, kTitleHeight = 64;
constexpr uint32_t kTitleTbp = 0x3C80;
// The crest: 64 x 64 PSMT8 with a 256-colour PSMCT32 CLUT, outside the art area.
constexpr uint32_t kCrestTbp = 0x3800, kCrestCbp = 0x3A00;
constexpr uint32_t kCrestSize = 64;
// Snapshot numbers of the marker: the whole area, and the crest alone.
constexpr uint32_t kAreaSnapshot = 0, kCrestSnapshot = 1;
// The sets the snapshots land in (whole area, one texture), as the rebuilt UI names them.
constexpr uint32_t kSnapshotSet = 0x5A000000, kSnapshotTexSet = 0x5B000000;

// TEX0 of each piece of art as the GS (and the rebuilt UI) reads it.
uint64_t IconTex0();
uint64_t TitleTex0();
uint64_t CrestTex0();

std::vector<uint32_t> IconSheet();
std::vector<uint32_t> TitlePicture();  // RGBA8, alpha 255
std::vector<uint8_t> CrestTexels();
std::vector<uint32_t> CrestClut();     // in palette order

// The texture set message's payload: one run record and the icon sheet's words.
std::vector<uint8_t> IconTexset();
// The art into GS memory (PATH 3), then the two snapshot markers.
GifPacket ArtUploads();
// Frame n's drawing into the buffer not on screen (PATH 2).
GifPacket FramePacket(uint32_t n);
// Frame n's key-guide table 1 (stamped n + 1): a sprite row per piece of art.
GpuUiKeyGuide ArtGuide(uint32_t n);

// Where the GS draws each piece (game units; the frame is the 512 x 448 game space).
struct Placed {
  uint64_t tex0;
  uint32_t set;
  int16_t u, v, w, h;      // texels
  int32_t x, y, sw, sh;    // on screen
};
const std::vector<Placed>& Pieces();

// Plays the scene: art once, then vsyncs frames (paced at 60 a second when asked).
bool Play(GameSession& game, uint32_t vsyncs, bool paced);

}  // namespace mrvgame::art
