/*
 * Turns the demo's frames into the message stream of a port that sends native batches, and runs
 * the native scene's cycle. NativeFrame passes non-PATH-1 packets through as GIF messages. It
 * rebuilds PATH 1 from GeometryPieces: a camera batch, then for each piece its setup GIF and an
 * object id, then for each strip a Set0Strip batch followed by that strip's GIF packet, and a
 * closing tag at the end. PhaseOf splits each cycle, and NativeSceneFrame picks that stream, the
 * stream under a fade, a flat white frame, or a 2D screen. The view is recomputed from Camera
 * constants on each call.
 */
#include "platform/game/native_scene.h"

#include <algorithm>
#include <cstring>

#include "native/gs_psm.h"
#include "platform/game/demo_scene.h"
#include "platform/game/gs_values.h"
#include "platform/gs/gs_registers.h"

namespace mrvgame::demo {

namespace {

// 2^24 - 1.
constexpr float kMaxZ = 16777215.0f;  // 24-bit Z, as the camera's projection gives it

// The view rotation (rows) and the eye in view space.
struct View {
  Mat3 r;
  Vec3 eye;  // R * eye
};

// The eye is stored already rotated, so view = R * world - eye.
View ViewOf() {
  const Mat3 r = RotateX(-Camera::kPitch);
  return {r, r * Camera::kEye};
}

SceneMessage Message(uint32_t type, uint32_t a, uint32_t b, const void* data = nullptr, size_t size = 0) {
  SceneMessage m{type, a, b, {}};
  // With the defaults (null data, size 0) the payload is empty.
  m.payload.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return m;
}

SceneMessage Gif(const GifPacket& p, uint32_t path = 1) {
  return Message(kGpuMsgGif, path, 0, p.Bytes().data(), p.Size());
}

namespace reg = ParallelGS::reg;
constexpr uint32_t kWhite = 0xF0F0F0;
constexpr Rect kScreenPanel{96, 120, 416, 328};

// 12.4 primitive coordinates of a frame pixel.
uint32_t Fixed(uint32_t pixels, uint32_t offset) { return (offset + pixels) << 4; }

// One colour over the whole frame (a sprite, no depth test or write).
void FillFrame(GifPacket& p, uint64_t prim, uint32_t rgba) {
  // Two loops of RGBAQ and XYZ2 make one sprite from the frame's top-left corner to (kScreenWidth,
  // kScreenHeight). prim adds bits such as kAbe for blending.
  p.PackedTag(2, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true, static_cast<uint32_t>(gs::kSprite | prim));
  p.Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Fixed(0, kOffsetX), Fixed(0, kOffsetY), 0));
  p.Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Fixed(kScreenWidth, kOffsetX), Fixed(kScreenHeight, kOffsetY), 0));
}

// The drawing environment of a 2D frame into `page`: Z neither tested nor written.
GifPacket Frame2d(uint32_t page) {
  GifPacket p;
  p.AdTag(7)
      .Ad(reg::kPrmodeCont, 1)
      .Ad(reg::kFrame, gs::Frame(page, kFrameWidthPages, ps2host::gs::kPsmCt32))
      .Ad(reg::kZbuf, gs::Zbuf(kZPage, ps2host::gs::kPsmZ24, true))
      .Ad(reg::kXyOffset, gs::XyOffset(kOffsetX << 4, kOffsetY << 4))
      .Ad(reg::kScissor, gs::Scissor(0, kScreenWidth - 1, 0, kScreenHeight - 1))
      .Ad(reg::kTest, gs::Test({}))
      .Ad(reg::kAlpha, gs::Alpha(gs::kCs, gs::kCd, gs::kAs, gs::kCd));
  return p;
}

// Over everything frame n drew: white at (n - 89) / 60 of full strength.
GifPacket FadeToWhite(uint32_t n) {
  // The phase runs from k 90 to k 149. k 90 gives 1 * 128 / 60 = 2, k 119 gives 64 and k 149 gives
  // 128. The function is only called in the fade phase, so k - 90 never wraps.
  const uint32_t fix = std::min<uint32_t>(128, (n % kNativeCycle - kFadeStart + 1) * 128 / (kFlatStart - kFadeStart));
  GifPacket p;
  p.AdTag(2)
      .Ad(reg::kTest, gs::Test({}))
      .Ad(reg::kAlpha, gs::Alpha(gs::kCs, gs::kCd, gs::kFix, gs::kCd, fix));
  FillFrame(p, gs::kAbe, kWhite | 0x80u << 24);
  // An empty tag with the end-of-packet flag closes the packet.
  p.AdTag(0, true);
  return p;
}

}  // namespace

GifPacket Screen2d(uint32_t page) {
  GifPacket p = Frame2d(page);
  p.PackedTag(4, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true,
              static_cast<uint32_t>(gs::kTriangleStrip | gs::kIip));
  // The four vertices (0, 0), (W, 0), (0, H) and (W, H) form a two-triangle strip over the frame.
  // Gouraud shading blends the top colour into the bottom one.
  const uint32_t rows[2] = {0, kScreenHeight}, colours[2] = {0x80401008u, 0x80A06020u};
  for (int i = 0; i < 2; ++i) {
    for (uint32_t x : {0u, kScreenWidth}) {
      p.Data(gs::PackedRgba(colours[i])).Data(gs::PackedXyz2(Fixed(x, kOffsetX), Fixed(rows[i], kOffsetY), 0));
    }
  }
  FramedBox(p, kScreenPanel);
  p.AdTag(0, true);
  return p;
}

GpuNativeCamera CameraPayload(const Camera&) {
  const View v = ViewOf();
  const Vec3 rows[3] = {v.r.r0, v.r.r1, v.r.r2};
  GpuNativeCamera c{};
  // Each row of R becomes a column, so a row vector [x y z 1] times the matrix gives R * world.
  // Row 3 then subtracts the rotated eye.
  for (int j = 0; j < 3; ++j) {
    c.matrix[0 * 4 + j] = rows[j].x;
    c.matrix[1 * 4 + j] = rows[j].y;
    c.matrix[2 * 4 + j] = rows[j].z;
  }
  c.matrix[12] = -v.eye.x;
  c.matrix[13] = -v.eye.y;
  c.matrix[14] = -v.eye.z;
  c.matrix[15] = 1.0f;
  const float vec0[4] = {Camera::kFocalX, Camera::kFocalY, Camera::kNear, 0.0f};
  // vec1 holds the world-space eye, not the rotated one.
  const float vec1[4] = {Camera::kEye.x, Camera::kEye.y, Camera::kEye.z, 1.0f};
  std::memcpy(c.vec0, vec0, sizeof vec0);
  std::memcpy(c.vec1, vec1, sizeof vec1);
  return c;
}

std::vector<uint8_t> StripPayload(const Camera& camera, const Strip& strip, const uint8_t* tag, uint32_t frame,
                                  uint32_t key_hi, uint32_t key_lo) {
  const View v = ViewOf();
  GpuNativeBatch h{};
  // Columns: clip x = focal x * view x, clip y = -focal y * view y, clip z = Z * near,
  // clip w = view z; view = R * world - R * eye.
  const float sx = Camera::kFocalX, sy = -Camera::kFocalY;
  const Vec3 rows[3] = {v.r.r0, v.r.r1, v.r.r2};
  const float world[3][3] = {{rows[0].x, rows[1].x, rows[2].x},
                             {rows[0].y, rows[1].y, rows[2].y},
                             {rows[0].z, rows[1].z, rows[2].z}};
  // Column 0 is focal x * view x and column 1 is -focal y * view y. Column 2 is 0 apart from row
  // 3, so clip z is kMaxZ * near and z / w falls as depth grows. Column 3 is view z.
  for (int i = 0; i < 3; ++i) {
    h.matrix[i * 4 + 0] = sx * world[i][0];
    h.matrix[i * 4 + 1] = sy * world[i][1];
    h.matrix[i * 4 + 2] = 0.0f;
    h.matrix[i * 4 + 3] = world[i][2];
  }
  h.matrix[12] = -sx * v.eye.x;
  h.matrix[13] = -sy * v.eye.y;
  h.matrix[14] = kMaxZ * Camera::kNear;
  h.matrix[15] = -v.eye.z;
  // vec[1] is the screen offset (2048, 2048) added after the divide.
  const float vecs[3][4] = {{1, 1, 1, 0}, {2048, 2048, 0, 0}, {Camera::kFogStart, Camera::kFogEnd, 0, 0}};
  std::memcpy(h.vec, vecs, sizeof vecs);
  // p holds only this strip, so its first 16 bytes are the strip's GIF tag, split here into its
  // low and high halves.
  std::memcpy(&h.tag_lo, tag, 8);
  std::memcpy(&h.tag_hi, tag + 8, 8);
  h.frame = frame;
  h.key_hi = key_hi;
  h.key_lo = key_lo;

  std::vector<uint8_t> out(sizeof h + sizeof(GpuNativeVertex) * strip.size());
  std::memcpy(out.data(), &h, sizeof h);
  for (size_t i = 0; i < strip.size(); ++i) {
    const MeshVertex& m = strip[i];
    // The projection is used only for fog: value = fog / 255, so 255 gives 1, no fog. Positions
    // stay in world space.
    const GsVertex g = camera.Project(camera.ToView(m.p), m.s, m.t, m.rgba);
    GpuNativeVertex nv{};
    const float pos[4] = {m.p.x, m.p.y, m.p.z, 1.0f};
    const float attr[4] = {m.s, m.t, static_cast<float>(m.rgba & 0xFFFFFF), static_cast<float>(m.rgba >> 24)};
    std::memcpy(nv.pos, pos, sizeof pos);
    std::memcpy(nv.attr, attr, sizeof attr);
    nv.value = static_cast<float>(g.fog) / 255.0f;
    std::memcpy(out.data() + sizeof h + sizeof nv * i, &nv, sizeof nv);
  }
  return out;
}

std::vector<SceneMessage> NativeFrame(uint32_t n, bool text_box) {
  const Camera camera;
  std::vector<SceneMessage> out;
  for (PathPacket& pp : FramePackets(n, text_box)) {
    // Packets on other paths pass through unchanged, keeping their path.
    if (pp.path != 1) {
      out.push_back(Message(kGpuMsgGif, pp.path, 0, pp.packet.Bytes().data(), pp.packet.Size()));
      continue;
    }
    // PATH 1 is the 3D geometry: sent again piece by piece, strip by strip, with batches.
    const GpuNativeCamera cam = CameraPayload(camera);
    out.push_back(Message(kGpuMsgNativeBatch, kGpuNativeCamera, 0, &cam, sizeof cam));
    uint32_t object = 0;
    for (const GeometryPiece& piece : GeometryPieces(n)) {
      out.push_back(Gif(piece.setup));
      // Pre-increment makes object ids start at 1, and key_hi carries the same id.
      out.push_back(Message(kGpuMsgNativeBatch, kGpuNativeObjectId, ++object));
      for (size_t s = 0; s < piece.strips.size(); ++s) {
        GifPacket p;
        AppendStrips(p, camera, {piece.strips[s]}, kGeometryPrim);
        const std::vector<uint8_t> batch =
            StripPayload(camera, piece.strips[s], p.Bytes().data(), n, object, static_cast<uint32_t>(s));
        out.push_back(Message(kGpuMsgNativeBatch, kGpuNativeSet0Strip, static_cast<uint32_t>(piece.strips[s].size()),
                              batch.data(), batch.size()));
        out.push_back(Gif(p));
      }
    }
    // Once every piece is sent, an empty end-of-packet tag closes PATH 1.
    out.push_back(Gif(GifPacket().AdTag(0, true)));
  }
  return out;
}

bool SendMessages(GameSession& game, const std::vector<SceneMessage>& messages) {
  for (const SceneMessage& m : messages) {
    // Stops at the first failed send; no later message is sent.
    if (!game.Send(m.type, m.a, m.b, m.payload.data(), static_cast<uint32_t>(m.payload.size()))) return false;
  }
  return true;
}

bool SendNativeFrame(GameSession& game, uint32_t n) { return SendMessages(game, NativeFrame(n)); }

NativePhase PhaseOf(uint32_t n) {
  // For example, n 330 gives k 90, the fade phase. k below 90 or from 210 on is the scene.
  const uint32_t k = n % kNativeCycle;
  if (k >= kFadeStart && k < kFlatStart) return NativePhase::kFade;
  if (k >= kFlatStart && k < kScreenStart) return NativePhase::kFlat;
  if (k >= kScreenStart && k < kSceneAgain) return NativePhase::kScreen;
  return NativePhase::kScene;
}

std::vector<SceneMessage> NativeSceneFrame(uint32_t n) {
  switch (PhaseOf(n)) {
    case NativePhase::kScene: return NativeFrame(n);
    case NativePhase::kFade: {
      std::vector<SceneMessage> out = NativeFrame(n);
      out.push_back(Gif(FadeToWhite(n), 2));
      return out;
    }
    case NativePhase::kFlat: {
      // Only the current draw buffer is filled, with no geometry and no batches.
      GifPacket p = Frame2d(DrawBufferPage(n));
      FillFrame(p, 0, kWhite | 0x80u << 24);
      p.AdTag(0, true);
      return {Gif(p, 2)};
    }
    case NativePhase::kScreen: return {Gif(Screen2d(kScreenPage), 2)};
  }
  return {};
}

uint64_t NativeSceneShown(uint32_t n) {
  // Only during the screen phase is DISPFB pointed at the third buffer that Screen2d drew.
  if (PhaseOf(n) == NativePhase::kScreen) return gs::Dispfb(kScreenPage, kFrameWidthPages, ps2host::gs::kPsmCt32);
  return ShownBuffer(n);
}

bool SendNativeSceneFrame(GameSession& game, uint32_t n) { return SendMessages(game, NativeSceneFrame(n)); }

}  // namespace mrvgame::demo
