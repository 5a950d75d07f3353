// Layout of the mapping shared with the game process: its blocks, the header, the message
// ring and its records, the reply area. All integers are little-endian; the game process
// writes these same bytes, so nothing here may change shape.
//
// Words that both processes touch are accessed through platform/os/shared_word.h; the
// game is a peer, not trusted code: every size, offset or count read from the mapping is
// checked before use.
#pragma once
#include <cstddef>
#include <cstdint>

// The blocks of the mapping (byte offsets from its base) and who writes each: the game, the
// renderer, or both (each its own words).
constexpr uint64_t kGpuShmSize = 0x4480000;
constexpr uint64_t kGpuHeaderOffset = 0x0;         // GpuHeader; writer: both
constexpr uint64_t kGpuPadOffset = 0x400;          // GpuPad, 128 bytes; writer: renderer (input)
constexpr uint64_t kGpuUiPointerOffset = 0x600;    // GpuUiPointer, 416 bytes; writer: both (a half each)
constexpr uint64_t kGpuSettingsOffset = 0x800;     // GpuSettings, 44 bytes; writer: both (the menu; open_request the game)
constexpr uint64_t kGpuUiDialogOffset = 0xA00;     // GpuUiDialog, 672 bytes; writer: game
constexpr uint64_t kGpuUiBattleOffset = 0xD00;     // GpuUiBattle, 212 bytes; writer: game
constexpr uint64_t kGpuUiCommandsOffset = 0xE00;   // GpuUiCommands, 128 bytes; writer: game
constexpr uint64_t kGpuUiDamageOffset = 0xE80;     // GpuUiDamage, 340 bytes; writer: game
constexpr uint64_t kGpuUiKeyGuideOffset = 0x1000;  // four GpuUiKeyGuide tables; writer: game
constexpr uint64_t kGpuUiKeyGuideStride = 0x1110;
constexpr uint64_t kGpuUiMenuOffset = 0x8000;      // GpuUiMenu, 172,064 bytes; writer: game
constexpr uint64_t kGpuRingOffset = 0x40000;       // the message ring; writer: game
constexpr uint64_t kGpuRingSize = 0x4000000;       // 64 MiB, a power of two
constexpr uint64_t kGpuReplyOffset = 0x4040000;    // the reply area; writer: renderer
constexpr uint64_t kGpuReplySize = 0x400000;       // 4 MiB
// GpuAudioRing follows at 0x4440000 (256 KiB): audio/gpu_audio_ring.h.

constexpr uint32_t kGpuMagic = 0x5550474D;  // "MGPU"
constexpr uint32_t kGpuVersion = 9;

// Values of GpuHeader::status.
constexpr uint32_t kGpuStatusReady = 1;
constexpr uint32_t kGpuStatusFailed = 2;

// The first 0x400 bytes of the mapping. Each field has one writer; reserved bytes are
// never touched by the renderer.
struct GpuHeader {
  uint32_t magic;            // 0x00 game: kGpuMagic
  uint32_t version;          // 0x04 game: kGpuVersion
  uint32_t reserved0[14];
  uint32_t write_pos;        // 0x40 game: free-running ring write position; the reader waits on it
  uint32_t reader_sleeping;  // 0x44 renderer: non-zero while it waits on write_pos
  uint32_t game_vsync;       // 0x48 game: its current vsync number
  uint32_t reserved1[13];
  uint32_t read_pos;         // 0x80 renderer: free-running ring read position; the game waits on it
  uint32_t writer_sleeping;  // 0x84 game: non-zero while it waits on read_pos
  uint32_t reserved2[14];
  uint32_t reply_token;      // 0xC0 renderer: token of the last answered request
  uint32_t reserved3;
  uint32_t status;           // 0xC8 renderer: kGpuStatusReady or kGpuStatusFailed
  uint32_t renderer_vsync;   // 0xCC renderer: low 32 bits of its vsync count
  uint32_t reserved4[204];
};
static_assert(sizeof(GpuHeader) == 0x400);
static_assert(offsetof(GpuHeader, write_pos) == 0x40);
static_assert(offsetof(GpuHeader, reader_sleeping) == 0x44);
static_assert(offsetof(GpuHeader, game_vsync) == 0x48);
static_assert(offsetof(GpuHeader, read_pos) == 0x80);
static_assert(offsetof(GpuHeader, writer_sleeping) == 0x84);
static_assert(offsetof(GpuHeader, reply_token) == 0xC0);
static_assert(offsetof(GpuHeader, status) == 0xC8);
static_assert(offsetof(GpuHeader, renderer_vsync) == 0xCC);

// Message types of the ring.
enum GpuMsgType : uint32_t {
  kGpuMsgWrap = 0,         // go to the next ring start
  kGpuMsgGif = 1,          // a = GIF path; payload = GIF data
  kGpuMsgPrivReg = 2,      // a = privileged register offset; payload = u64 value
  kGpuMsgVsync = 3,        // a = game vsync number, b = field phase
  kGpuMsgReadVram = 4,     // a = reply token; answer: 4 MiB of GS memory
  kGpuMsgReadFifo = 5,     // a = reply token, b = quadwords wanted
  kGpuMsgQuit = 6,
  kGpuMsgNativeBatch = 7,  // a = GpuNativeKind, b = kind argument; payload = batch record
  kGpuMsgArtTexset = 8,    // a = set, b = record count; payload = GpuUiTexsetRecord runs (ui/gpu_ui_art.h)
  kGpuMsgArtImageSet = 9,  // b = width | height << 16; payload = image data
  kGpuMsgSetup = 10,       // a = reply token; payload = GpuSetupRequest
};
constexpr uint32_t kGpuMsgTypeCount = 11;

// Header of one ring message; the payload follows at once. Messages are not aligned.
struct GpuMsg {
  uint32_t type;
  uint32_t size;  // payload bytes
  uint32_t a;
  uint32_t b;
};
static_assert(sizeof(GpuMsg) == 16);
constexpr uint32_t kGpuMsgBytes = sizeof(GpuMsg);

// The kind argument of a NativeBatch message.
enum GpuNativeKind : uint32_t {
  kGpuNativeNone = 0,
  kGpuNativeSet0Strip = 1,
  kGpuNativeSkinDraw = 2,
  kGpuNativeSkinPalette = 3,
  kGpuNativeEnvRepeat = 4,
  kGpuNativeCamera = 5,
  kGpuNativeSet0Lit = 6,
  kGpuNativeObjectId = 7,
};

constexpr size_t kGpuPathBytes = 4096;

// Payload of a Setup message: why no usable disc image was found.
struct GpuSetupRequest {
  uint32_t reason;  // 1 = no image configured
  uint8_t reserved[12];
  char path[kGpuPathBytes];    // candidate image; ends at the first NUL or after 4096 bytes
  char folder[kGpuPathBytes];  // folder that was searched, same rule
};
static_assert(sizeof(GpuSetupRequest) == 0x2010);
static_assert(offsetof(GpuSetupRequest, path) == 0x10);
static_assert(offsetof(GpuSetupRequest, folder) == 0x1010);

// Values of GpuSetupReply::result.
constexpr uint32_t kGpuSetupQuit = 0;
constexpr uint32_t kGpuSetupChosen = 1;
constexpr uint32_t kGpuSetupHeadless = 2;

// The answer to a Setup message, at the start of the reply area.
struct GpuSetupReply {
  uint32_t result;
  uint8_t reserved[12];
  char path[kGpuPathBytes];  // the chosen image (result 1), NUL-terminated
};
static_assert(sizeof(GpuSetupReply) == 0x1010);
