// The GIF's packet parser: GIF tags and the PACKED, REGLIST and IMAGE data that follow
// them, one qword (16 bytes) at a time, for one path. The state of a path lives in a
// PathState the caller keeps, so a tag whose data continues in the next transfer on the
// same path is followed, wherever the stream was cut.
//
// The parser reports to a visitor (any type with these members, called inline):
//   bool Tag(const ps2host::gif::Tag& tag);   // every tag; false: its data is only counted
//   void Packed(uint32_t desc, uint64_t lo, uint64_t hi);  // one PACKED qword (desc 0x0-0xF)
//   void Reglist(uint32_t reg, uint64_t value);  // one REGLIST write (never 0xE or 0xF)
//   void Image(const uint8_t* qwords, uint32_t count);  // IMAGE (or disabled-mode) data
// A REGLIST tag with an odd NLOOP x NREG is padded to a whole qword; the padding half is
// not a register write. PackedToRegister turns PACKED data into the GS's register write.
//
// Walk handles a buffer of whole qwords (IMAGE data in runs), WalkTransfer a transfer as
// the GS takes it (a qword cut between two transfers joined). A walker that must act
// between qwords calls Step per qword, and may take IMAGE runs itself: while st.InImage(),
// up to st.left qwords are image data, which it passes over with SkipData.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ps2host::gif {

constexpr uint32_t kQwordBytes = 16;

// FLG of a tag. The disabled mode transfers data like IMAGE.
constexpr uint32_t kFlgPacked = 0;
constexpr uint32_t kFlgReglist = 1;
constexpr uint32_t kFlgImage = 2;
constexpr uint32_t kFlgDisabled = 3;

// Register descriptors with a packed form of their own (equal to the register addresses),
// and the two without a register.
constexpr uint32_t kDescPrim = 0x0;
constexpr uint32_t kDescRgbaq = 0x1;
constexpr uint32_t kDescSt = 0x2;
constexpr uint32_t kDescUv = 0x3;
constexpr uint32_t kDescXyzf2 = 0x4;
constexpr uint32_t kDescXyz2 = 0x5;
constexpr uint32_t kDescFog = 0xA;
constexpr uint32_t kDescAd = 0xE;
constexpr uint32_t kDescNop = 0xF;

struct Tag {
  uint32_t nloop;  // bits 0-14
  bool eop;        // bit 15
  bool pre;        // bit 46: write the PRIM field to PRIM (PACKED only)
  uint32_t prim;   // bits 47-57
  uint32_t flg;    // bits 58-59
  uint32_t nreg;   // bits 60-63; 16 when the field is 0
  uint64_t regs;   // high 64 bits: descriptor i in bits 4i .. 4i + 3
};

constexpr Tag DecodeTag(uint64_t lo, uint64_t hi) {
  const uint32_t nreg = static_cast<uint32_t>(lo >> 60);
  return Tag{static_cast<uint32_t>(lo & 0x7FFF), ((lo >> 15) & 1) != 0, ((lo >> 46) & 1) != 0,
             static_cast<uint32_t>((lo >> 47) & 0x7FF), static_cast<uint32_t>((lo >> 58) & 3),
             nreg ? nreg : 16, hi};
}

// The low 64 bits of a tag (for building packets).
constexpr uint64_t TagLo(uint32_t nloop, bool eop, uint32_t flg, uint32_t nreg, bool pre = false,
                         uint32_t prim = 0) {
  return uint64_t{nloop & 0x7FFF} | uint64_t{eop} << 15 | uint64_t{pre} << 46 |
         uint64_t{prim & 0x7FF} << 47 | uint64_t{flg & 3} << 58 | uint64_t{nreg & 15} << 60;
}

struct PathState {
  uint32_t left = 0;          // data qwords still expected for the current tag; 0: next is a tag
  uint32_t flg = 0;           // FLG of the current tag
  uint32_t nreg = 16;         // NREG of the current tag (16 for 0)
  uint32_t index = 0;         // next descriptor of REGS (0 .. nreg - 1, wrapping)
  uint32_t reglist_left = 0;  // REGLIST register writes still expected (NLOOP x NREG)
  uint64_t regs = 0;          // REGS of the current tag
  bool eop = false;           // EOP of the current tag
  bool skip = false;          // the visitor declined this tag's data

  bool InImage() const { return left != 0 && flg >= kFlgImage; }
  uint32_t Descriptor() const { return static_cast<uint32_t>(regs >> (4 * index)) & 0xF; }
  void Advance() {
    if (++index == nreg) index = 0;
  }
};

// The bytes of a qword that a transfer left incomplete: the GS joins them to the start of
// the path's next transfer.
struct HeldQword {
  uint8_t bytes[kQwordBytes] = {};
  uint32_t count = 0;

  // Adds bytes from the start of data towards a whole qword; returns how many it took.
  size_t Fill(const uint8_t* data, size_t size) {
    const size_t take = size < kQwordBytes - count ? size : kQwordBytes - count;
    if (take) std::memcpy(bytes + count, data, take);
    count += static_cast<uint32_t>(take);
    return take;
  }
  bool Full() const { return count == kQwordBytes; }
  // Keeps the last size bytes of a transfer (fewer than a qword).
  void Keep(const uint8_t* data, size_t size) {
    if (size) std::memcpy(bytes, data, size);
    count = static_cast<uint32_t>(size);
  }
};

// A path between two transfers, as the GS keeps it: the current tag's state and the bytes
// of an incomplete qword.
struct GifPath {
  PathState st;
  HeldQword held;
};

inline uint64_t LoadU64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Starts the tag in q: sets the state and asks the visitor whether it wants the data.
template <class Visitor>
void BeginTag(PathState& st, const uint8_t* q, Visitor& v) {
  const Tag tag = DecodeTag(LoadU64(q), LoadU64(q + 8));
  st.flg = tag.flg;
  st.nreg = tag.nreg;
  st.regs = tag.regs;
  st.eop = tag.eop;
  st.index = 0;
  st.reglist_left = 0;
  switch (tag.flg) {
    case kFlgPacked:
      st.left = tag.nloop * tag.nreg;
      break;
    case kFlgReglist:
      st.reglist_left = tag.nloop * tag.nreg;
      st.left = (st.reglist_left + 1) / 2;
      break;
    default:
      st.left = tag.nloop;
      break;
  }
  st.skip = !v.Tag(tag);
}

// Counts n data qwords (n <= st.left) without reporting them: the data of a declined tag,
// or IMAGE data a caller took in a run of its own (see InImage).
inline void SkipData(PathState& st, uint32_t n) {
  st.left -= n;
  if (st.flg == kFlgReglist) st.reglist_left = st.reglist_left > 2 * n ? st.reglist_left - 2 * n : 0;
}

// One data qword of a PACKED or REGLIST tag (st.left > 0, not skipped).
template <class Visitor>
void RegisterData(PathState& st, const uint8_t* q, Visitor& v) {
  const uint64_t lo = LoadU64(q);
  const uint64_t hi = LoadU64(q + 8);
  st.left -= 1;
  if (st.flg == kFlgPacked) {
    const uint32_t d = st.Descriptor();
    st.Advance();
    v.Packed(d, lo, hi);
    return;
  }
  const uint32_t d0 = st.Descriptor();
  st.Advance();
  st.reglist_left -= 1;
  if (d0 < kDescAd) v.Reglist(d0, lo);
  if (st.reglist_left == 0) return;  // odd count: the high half is padding
  const uint32_t d1 = st.Descriptor();
  st.Advance();
  st.reglist_left -= 1;
  if (d1 < kDescAd) v.Reglist(d1, hi);
}

// Handles exactly one qword: a tag, or one qword of the current tag's data.
template <class Visitor>
void Step(PathState& st, const uint8_t* q, Visitor& v) {
  if (st.left == 0) {
    BeginTag(st, q, v);
  } else if (st.skip) {
    SkipData(st, 1);
  } else if (st.flg >= kFlgImage) {
    st.left -= 1;
    v.Image(q, 1);
  } else {
    RegisterData(st, q, v);
  }
}

// Handles the whole qwords of data (a trailing partial qword is left to the caller) and
// returns the bytes consumed. Image data and declined data go in runs, not qword by qword.
template <class Visitor>
size_t Walk(PathState& st, const uint8_t* data, size_t size, Visitor& v) {
  const size_t qwords = size / kQwordBytes;
  size_t p = 0;
  while (p < qwords) {
    const uint8_t* q = data + p * kQwordBytes;
    if (st.left == 0) {
      BeginTag(st, q, v);
      ++p;
      continue;
    }
    const uint32_t n = static_cast<uint32_t>(qwords - p < st.left ? qwords - p : st.left);
    if (st.skip) {
      SkipData(st, n);
      p += n;
    } else if (st.flg >= kFlgImage) {
      st.left -= n;
      v.Image(q, n);
      p += n;
    } else {
      for (uint32_t i = 0; i < n; ++i) RegisterData(st, q + i * kQwordBytes, v);
      p += n;
    }
  }
  return qwords * kQwordBytes;
}

// One transfer on a path as the GS takes it: a qword the previous transfer left incomplete
// is completed from the start of data and handled first, the whole qwords follow, and the
// bytes of a last incomplete qword are held for the next transfer.
template <class Visitor>
void WalkTransfer(GifPath& path, const uint8_t* data, size_t size, Visitor& v) {
  if (path.held.count) {
    const size_t take = path.held.Fill(data, size);
    data += take;
    size -= take;
    if (!path.held.Full()) return;
    path.held.count = 0;
    Walk(path.st, path.held.bytes, kQwordBytes, v);
  }
  const size_t used = Walk(path.st, data, size, v);
  path.held.Keep(data + used, size - used);
}

// The register write the GS makes for one PACKED qword. q holds the GIF's internal Q: ST
// sets it, RGBAQ writes it with the colour. Returns false for NOP (no write).
struct RegisterWrite {
  uint32_t reg;
  uint64_t value;
};
bool PackedToRegister(uint32_t desc, uint64_t lo, uint64_t hi, uint32_t* q, RegisterWrite* out);

}  // namespace ps2host::gif
