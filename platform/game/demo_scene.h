// The demo scene as a game sends it, vsync by vsync: textures uploaded once, then per
// frame the orb CLUT, the set-up and background, the 3D geometry (a textured, Gouraud-lit
// planet with its ring, turning, over a fogged floor, all Z-tested), 8-bit CLUT orb
// sprites, blended overlays and a text box, drawn into the buffer not on screen; then
// DISPFB1 shows that buffer. Every frame depends only on its number.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/game/demo_mesh.h"
#include "platform/game/gif_packet.h"
#include "platform/game/gs_values.h"

namespace mrvgame::demo {

// GS memory: two 512 x 448 PSMCT32 frame buffers and a PSMZ24 Z buffer (in 2048-word
// pages), then the textures and CLUTs (in 64-word blocks).
constexpr uint32_t kFrameWidthPages = kScreenWidth / 64;  // FBW
constexpr uint32_t kFramePages[2] = {0, 112};
constexpr uint32_t kZPage = 224;
constexpr uint32_t kObjectTbp = 10752;  // 128 x 128 PSMCT32
constexpr uint32_t kFloorTbp = 11008;   // 64 x 64 PSMCT32
constexpr uint32_t kOrbTbp = 11072;     // 64 x 64 PSMT8
constexpr uint32_t kFontTbp = 11104;    // 128 x 64 PSMT4
constexpr uint32_t kOrbCbp = 11136;     // 256 colours, 16 x 16 PSMCT32
constexpr uint32_t kFontCbp = 11140;    // 16 colours, 8 x 2 PSMCT32

struct Rect {
  uint32_t x0, y0, x1, y1;  // pixels, x1 and y1 exclusive
};
constexpr Rect kTextBox{24, 340, 488, 420};
constexpr uint32_t kTextMargin = 12;   // from the box's edge to its text
constexpr uint32_t kTextBoxRgb = 0x802814;  // dark blue, drawn at FIX 0x60 over the scene
constexpr uint32_t kSkyTopRgb = 0x401810, kHorizonRgb = 0xA08070;  // the horizon is the fog
constexpr uint32_t kOrbs = 10;

// A flat rectangle in frame pixels drawn with prim's attribute bits (ALPHA as set).
void Box(GifPacket& p, uint64_t prim, const Rect& r, uint32_t rgba);
// The text box's look: dark blue at FIX alpha 0x60 (ALPHA is left so) with a light frame.
void FramedBox(GifPacket& p, const Rect& r);
// TEX0, TEX1, CLAMP and ALPHA for TextSprites in the demo's font.
void TextSetup(GifPacket& p);

// The privileged registers the game sets once: PMODE, SMODE2, DISPLAY1 (offset, value).
std::vector<std::pair<uint32_t, uint64_t>> DisplaySetup();
// DISPFB1 after frame n was drawn: the buffer frame n went to.
uint64_t ShownBuffer(uint32_t n);
uint32_t DrawBufferPage(uint32_t n);

// The textures and the font's CLUT (PATH 3, once before the first frame).
GifPacket TextureUploads();
// Set-up of the drawing environment for the buffer frame n draws into, and the sky, which
// also clears the Z buffer (Z 0 everywhere).
GifPacket SetupAndSky(uint32_t n);

struct PathPacket {
  uint32_t path;
  GifPacket packet;
};
// Everything frame n sends, in order; without text_box, the text box and its lines are
// left out (a scene draws a box of its own there).
std::vector<PathPacket> FramePackets(uint32_t n, bool text_box = true);

// The 3D geometry of frame n (PATH 1) as it is sent: the floor, the planet and its ring,
// each its register set-up (A+D) and then its strips, one tag each with kGeometryPrim;
// an empty tag with EOP ends it.
struct GeometryPiece {
  GifPacket setup;
  std::vector<Strip> strips;
};
std::vector<GeometryPiece> GeometryPieces(uint32_t n);
constexpr uint64_t kGeometryPrim = gs::kTriangleStrip | gs::kIip | gs::kTme | gs::kFge;

// Where the object is at frame n, and its centre in frame pixels.
Pose ObjectPose(uint32_t n);
void ObjectCentre(uint32_t n, float* x, float* y);
// The sky's colour on frame row y where nothing else is drawn (above the horizon).
uint32_t SkyRgb(float y);

}  // namespace mrvgame::demo
