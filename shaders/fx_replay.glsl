// kFx: the game's recorded GS draws replayed over the composite at the internal scale, and
// the PCRTC's circuit merge. Target pixel P samples the GS window at 1x point
// (P.x / s - margin, P.y / s): in 12.4 units the integers Q / s with Q = 16 P - 16 s margin
// (x) and 16 P (y). Coverage is the GS's own integer arithmetic over that grid; colours, fog,
// Z and UV are the GS's 1x planes (24 fractional bits, based at the primitive's first pixel,
// with the GS's steps per pixel) taken at the point, so at scale 1 a draw writes what the
// GS writes and at any scale a point on a 1x pixel takes that pixel's texel; but a filtered
// read takes UV at the target pixel's centre, the target pixels of a 1x pixel sitting evenly
// around its point. Then texture, fog, alpha test, destination alpha test, depth test,
// blend, clamp, FBA and the frame mask.
//
// The includer defines kLaneRows, the workgroup's rows of 8 invocations (8 or 1). A
// workgroup draws 64 x 64 pixels either way, each invocation a column of every 8 x 8 block
// it reaches and every kLaneRows-th row of it.
#extension GL_EXT_shader_explicit_arithmetic_types_int64 : require
layout(local_size_x = 8, local_size_y = kLaneRows, local_size_z = 1) in;

struct GpuPrim {
  vec4 vertex[3];  // x, y (1x pixels), U / 16, V / 16 or S, T
  vec4 colour[3];  // 0-255
  float q[3];
  uint tex1_k;     // TEX1 bits 32-63 (K)
  float fog[3];
  uint fogcol;
  uint z[3];
  uint stretched;  // bit 0: stretched over the left margin, bit 1: over the right one
  uint kind;       // 3 triangle, 6 sprite
  uint prim;
  uint texkind;    // 0 none, 1 texture, 2 the frame
  uint frame_copy; // texkind 1: the texture is a copy of the frame
  uvec2 tex0;
  uvec2 clamp_;
  uint tex1;
  uint alpha;
  uint fix;
  uint test;
  uint fbmsk;
  uint zmsk;
  uint flags;      // bit 0 FBA, 1 PABE, 2 COLCLAMP
  uint zpsm;
  int scissor[4];  // x0, y0, x1, y1
  uint texw, texh;
  uint w, h;
};

layout(std430, set = 0, binding = 0) readonly buffer Prims { GpuPrim prims[]; };
// The target's RGBA8 pixels as one word each (R, G, B, A from the low byte up).
layout(set = 0, binding = 1, r32ui) uniform uimage2D colour_img;
layout(set = 0, binding = 2, r32ui) uniform uimage2D depth_img;
layout(set = 0, binding = 3) uniform sampler2D tex;
layout(std430, set = 0, binding = 4) readonly buffer Tiles { uvec4 tiles[]; };
// The copy of the target that frame reads sample: where a widened copy of the frame reads
// past the frame's edges.
layout(set = 0, binding = 5) uniform sampler2D target_copy;

layout(push_constant) uniform Push {
  int mode;    // >= 0 one prim, -3 tile list, -1 PMODE merge
  int scale;
  int width;   // 1x, without margins (with them for the merge)
  int height;
  int x0;      // dispatch origin (target pixels); the tile count for a tile list
  int y0;
  int margin;  // 1x pixels on each side
  int pad0;
  uint pmode;
  uint bgcolor;
  uint depth_mask;
  uint pad1;
} pc;

const int64_t kOne24 = int64_t(1) << 24;

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if (q * b > a) q -= 1;
  return q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
// floor(a 2^24 / den), den > 0.
int64_t PlaneDiv(int64_t a, int64_t den) {
  int64_t q = FloorDiv(a, den);
  int64_t r = a - q * den;
  return q * kOne24 + (r << 24) / den;
}
uint Bits(uint v, uint lo, uint n) { return bitfieldExtract(v, int(lo), int(n)); }
int64_t Fixed(float v) { return int64_t(round(v * 16.0)); }

// p / s for 0 <= p < 2^16 and 1 <= s <= 8, in floats: a software driver has no vector integer
// division and divides lane by lane. p / s is an integer or at least 1/8 from one, and the
// float quotient is within 1/64 of it even at 2.5 ulp, so a sixteenth added and cut off
// gives the integer quotient.
int Over(int p, int s) { return int(float(p) / float(s) + 0.0625); }

int64_t SampleX(int x) { return 16 * int64_t(x) - 16 * int64_t(pc.scale) * pc.margin; }
int64_t SampleY(int y) { return 16 * int64_t(y); }

// A plane in 24 fractional bits as the GS keeps it: its value at a 1x pixel and its steps per
// 1x pixel. A target pixel r samples into its 1x pixel (0 <= r < s) adds
// floor((dx r.x + dy r.y) / s): with each step split as d = s dq + dr, that is
// dq r + (dr r) / s, the last a quotient of small numbers (no 64-bit division per pixel).
// Stepping by a share of the 1x step cut to 24 bits would fall short of the 1x value at the
// next 1x pixel, and a texel boundary there would come one target pixel late.
struct Plane {
  int64_t base, dx, dy, dxq, dyq;
  int dxr, dyr;
};

// The attribute a0 at the vertex (x0, y0) (12.4 units) with numerators nx, ny over den: its
// plane based at the 1x pixel b.
Plane MakePlane(int64_t a0, int64_t nx, int64_t ny, int64_t x0, int64_t y0, int64_t den, ivec2 b) {
  // floor((a0 den + n) 2^24 / den) = a0 2^24 + floor(n 2^24 / den) for an integer a0.
  int64_t dx = PlaneDiv(nx * 16, den), dy = PlaneDiv(ny * 16, den), ss = int64_t(pc.scale);
  int64_t dxq = FloorDiv(dx, ss), dyq = FloorDiv(dy, ss);
  return Plane((a0 << 24) + PlaneDiv(nx * (16 * int64_t(b.x) - x0) + ny * (16 * int64_t(b.y) - y0), den), dx, dy,
               dxq, dyq, int(dx - dxq * ss), int(dy - dyq * ss));
}

// A plane's steps split by 2 s, for its value at a target pixel's centre: d = 2 s dh + dhr.
struct Halves {
  int64_t dxh, dyh;
  int dxhr, dyhr;
};

Halves MakeHalves(Plane pl) {
  int64_t two_s = 2 * int64_t(pc.scale), dxh = FloorDiv(pl.dx, two_s), dyh = FloorDiv(pl.dy, two_s);
  return Halves(dxh, dyh, int(pl.dx - dxh * two_s), int(pl.dy - dyh * two_s));
}

// Texture coordinates in 1/16 texel (t), and the same at the scale (ts, in 1/16 target
// pixel) for reads of the target, where a 1x texel is s target pixels.
struct Coords {
  ivec2 t, ts;
};

// --- textures ------------------------------------------------------------------------------

int WrapAxis(int c, uint mode, int size, int lo, int hi) {
  if (mode == 0u) return c & (size - 1);
  if (mode == 1u) return clamp(c, 0, size - 1);
  if (mode == 2u) return clamp(c, lo, hi);
  return (c & lo) | hi;
}

ivec4 Fetch(ivec2 t, bool margins) {
  if (margins) {
    ivec2 size = textureSize(target_copy, 0);
    return ivec4(round(texelFetch(target_copy, clamp(t, ivec2(0), size - 1), 0) * 255.0));
  }
  ivec2 size = textureSize(tex, 0);
  return ivec4(round(texelFetch(tex, clamp(t, ivec2(0), size - 1), 0) * 255.0));
}

// The texel of the recorded texture (1x texels) or of the frame itself (the target at the
// scale) at u, v in 1/16 texel, for a pixel in the frame or in a margin (in_margin). In the
// margins, a copy of the frame stretched over them (copy_margins) has nothing of the picture
// left or right of the frame's rows: there it reads what the target holds, as the frame
// itself is read; and the frame is read without the game's wrap, which would repeat its
// edge texels across the margins.
ivec4 Sample(GpuPrim p, Coords c, bool linear, bool copy_margins, bool in_margin) {
  int s = pc.scale;
  int u = c.t.x, v = c.t.y;
  bool margins = copy_margins && in_margin && uint(u >> 4) >= uint(pc.width) && uint(v >> 4) < uint(pc.height);
  bool frame = p.texkind == 2u || margins;
  uint wms = Bits(p.clamp_.x, 0, 2), wmt = Bits(p.clamp_.x, 2, 2);
  int minu = int(Bits(p.clamp_.x, 4, 10)), maxu = int(Bits(p.clamp_.x, 14, 10));
  int minv = int(Bits(p.clamp_.x, 24, 8) | (Bits(p.clamp_.y, 0, 2) << 8)), maxv = int(Bits(p.clamp_.y, 2, 10));
  int tw = int(p.texw), th = int(p.texh);
  if (frame) {
    // The frame at the scale: texel coordinates in target pixels, clamped to the target.
    u = c.ts.x;
    v = c.ts.y;
  }
  ivec2 off = frame ? ivec2(s * pc.margin, 0) : ivec2(0);
  bool wrap = !frame || (s == 1 && !in_margin);
  if (!linear) {
    int x = u >> 4, y = v >> 4;
    if (wrap) {
      x = WrapAxis(x, wms, tw, minu, maxu);
      y = WrapAxis(y, wmt, th, minv, maxv);
    }
    return Fetch(ivec2(x, y) + off, margins);
  }
  int us = u - 8, vs = v - 8;
  int xa = us >> 4, ya = vs >> 4, xb = xa + 1, yb = ya + 1;
  int fu = us & 15, fv = vs & 15;
  if (wrap) {
    xa = WrapAxis(xa, wms, tw, minu, maxu);
    xb = WrapAxis(xb, wms, tw, minu, maxu);
    ya = WrapAxis(ya, wmt, th, minv, maxv);
    yb = WrapAxis(yb, wmt, th, minv, maxv);
  }
  ivec4 c00 = Fetch(ivec2(xa, ya) + off, margins), c10 = Fetch(ivec2(xb, ya) + off, margins);
  ivec4 c01 = Fetch(ivec2(xa, yb) + off, margins), c11 = Fetch(ivec2(xb, yb) + off, margins);
  ivec4 top = c00 * (16 - fu) + c10 * fu, bottom = c01 * (16 - fu) + c11 * fu;
  return (top * (16 - fv) + bottom * fv) >> 8;
}

// MMAG at LOD 0 and below, else MMIN (level 0: the replay has no mip levels).
bool LinearAt(GpuPrim p, int lod) {
  if (lod <= 0) return Bits(p.tex1, 5, 1) != 0u;
  uint mmin = Bits(p.tex1, 6, 3);
  if (mmin > 5u) mmin = 1u;
  return mmin == 1u || mmin == 4u || mmin == 5u;
}

// How a prim reads its texture: not at all, nearest at every LOD, or filtered at some; or,
// as a sprite stretched over the margins that reads a copy of the frame, filtered at some
// LOD and past the frame's edges from the target's copy.
const int kUntextured = 0;
const int kNearest = 1;
const int kFiltered = 2;
const int kFrameCopy = 3;
// Which texture coordinates: the prim's FST says (any), or known to be UV or STQ.
const int kCoordsAny = 0;
const int kCoordsUv = 1;
const int kCoordsStq = 2;

int Texturing(GpuPrim p) {
  if (Bits(p.prim, 4, 1) == 0u) return kUntextured;
  uint mmin = Bits(p.tex1, 6, 3);
  return Bits(p.tex1, 5, 1) == 0u && (mmin == 0u || mmin == 2u || mmin == 3u) ? kNearest : kFiltered;
}

int Lod(GpuPrim p, float q) {
  int k = int(bitfieldExtract(int(p.tex1_k), 0, 12));
  if (Bits(p.tex1, 0, 1) != 0u) return k;
  uint bits = floatBitsToUint(q) & 0x7FFFFFFFu;
  int log2q = (int(Bits(bits, 23, 8)) - 127) * 16 + int(Bits(bits, 19, 4));
  return (-log2q << Bits(p.tex1, 19, 2)) + k;
}

// floor of a float in 1/16 texel, as the GS clamps it.
int ToCoord(float f) {
  if (isnan(f) || f <= -1073741824.0) return -1073741824;
  if (f >= 1073741824.0) return 1073741823;
  return int(floor(f));
}

ivec4 TextureFunction(ivec4 f, ivec4 t, uint tfx, bool tcc) {
  ivec3 product = (f.rgb * t.rgb) >> 7;
  ivec4 o;
  if (tfx == 0u) {
    o = ivec4(product, tcc ? (f.a * t.a) >> 7 : f.a);
  } else if (tfx == 1u) {
    o = ivec4(t.rgb, tcc ? t.a : f.a);
  } else {
    o = ivec4(product + f.a, !tcc ? f.a : tfx == 2u ? t.a + f.a : t.a);
  }
  return clamp(o, 0, 255);
}

bool AlphaTest(uint atst, int a, int aref) {
  switch (atst) {
    case 0u: return false;
    case 1u: return true;
    case 2u: return a < aref;
    case 3u: return a <= aref;
    case 4u: return a == aref;
    case 5u: return a >= aref;
    case 6u: return a > aref;
    default: return a != aref;
  }
}

uint Pack(ivec4 c) { return uint(c.r) | uint(c.g) << 8 | uint(c.b) << 16 | uint(c.a) << 24; }
ivec4 Unpack(uint v) { return ivec4(v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu, v >> 24); }

// --- one primitive over a block of target pixels -------------------------------------------

// What a pixel needs of the prim it draws: the divisions, done once for the 64 pixels an
// invocation draws (lavapipe pays dearly for workgroup barriers, so nothing is shared).
struct Setup {
  GpuPrim prim;                   // a copy: lavapipe loads a storage buffer lane by lane
  uint index;
  int kind;                       // 0 nothing to draw, 3 triangle, 6 sprite
  int64_t ea[3], eb[3], ec[3];    // triangle: inside where ea X + eb Y + ec > 0
  int64_t sx0, sx1, sy0, sy1;     // sprite: sx0 <= X < sx1, sy0 <= Y < sy1
  ivec4 clip;                     // 1x pixels x0, y0, x1, y1 (inclusive)
  ivec2 base;                     // the target pixel the planes are based at
  Plane rgba[4], fog, u, v, z;
  Halves uh, vh;                  // of u and v
  bool gouraud, zplane;
  ivec4 flat_colour;
  int flat_fog;
  uint flat_z, zmax;
  // Depth of a triangle whose depths are too far apart for the fixed-point plane.
  float zf0, zfnx, zfny;
  // S, T, Q in single precision: a0 + (nx (X - x0) + ny (Y - y0)) / den over 1x positions
  // (fx0, fy0: the vertex at the scale).
  vec3 fa0, fnx, fny;
  int64_t fx0, fy0, fden;
};
Setup S;

void MakeSetup(uint index) {
  S.index = index;
  S.kind = 0;
  S.prim = prims[index];
  GpuPrim p = S.prim;
  int s = pc.scale;
  int64_t ss = int64_t(s);
  bool tri = p.kind == 3u;
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = Fixed(p.vertex[i].x);
    Y[i] = Fixed(p.vertex[i].y);
  }
  int64_t minx = min(X[0], X[1]), maxx = max(X[0], X[1]), miny = min(Y[0], Y[1]), maxy = max(Y[0], Y[1]);
  if (tri) {
    minx = min(minx, X[2]);
    maxx = max(maxx, X[2]);
    miny = min(miny, Y[2]);
    maxy = max(maxy, Y[2]);
  }
  // The scissor, in 1x pixels (the stretched sprites of a widened picture reach into the margins).
  S.clip = ivec4(max(p.scissor[0], -pc.margin), max(p.scissor[1], 0), min(p.scissor[2], 2047), min(p.scissor[3], 2047));
  // The 1x pixel the GS bases its planes at: the first inside the bounds and the scissor.
  S.base = ivec2(int(max(CeilDiv(minx, 16), int64_t(S.clip.x))), int(max(CeilDiv(miny, 16), int64_t(S.clip.y))));
  S.gouraud = Bits(p.prim, 3, 1) != 0u;
  bool textured = Bits(p.prim, 4, 1) != 0u, fst = Bits(p.prim, 8, 1) != 0u;
  uint zpsm = p.zpsm;
  S.zmax = zpsm == 0u ? 0xFFFFFFFFu : zpsm == 1u ? 0xFFFFFFu : 0xFFFFu;
  S.zplane = false;
  if (tri) {
    int64_t D = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (D == 0) return;
    int64_t sg = D > 0 ? 1 : -1;
    for (int i = 0; i < 3; ++i) {
      int j = (i + 1) % 3;
      int64_t A = -(Y[j] - Y[i]) * sg, B = (X[j] - X[i]) * sg;
      bool top_left = A > 0 || (A == 0 && B > 0);
      S.ea[i] = A;
      S.eb[i] = B;
      S.ec[i] = -ss * (A * X[i] + B * Y[i]) + (top_left ? 1 : 0);
    }
    int64_t x0 = X[0], y0 = Y[0], den = D * sg;
    int64_t ex1 = X[1] - X[0], ex2 = X[2] - X[0], ey1 = Y[1] - Y[0], ey2 = Y[2] - Y[0];
    if (S.gouraud) {
      for (int c = 0; c < 4; ++c) {
        int64_t a0 = int64_t(p.colour[0][c]), a1 = int64_t(p.colour[1][c]), a2 = int64_t(p.colour[2][c]);
        S.rgba[c] = MakePlane(a0, sg * ((a1 - a0) * ey2 - (a2 - a0) * ey1), sg * ((a2 - a0) * ex1 - (a1 - a0) * ex2),
                              x0, y0, den, S.base);
      }
    } else {
      S.flat_colour = ivec4(p.colour[2]);
    }
    {
      int64_t a0 = int64_t(p.fog[0]), a1 = int64_t(p.fog[1]), a2 = int64_t(p.fog[2]);
      S.fog = MakePlane(a0, sg * ((a1 - a0) * ey2 - (a2 - a0) * ey1), sg * ((a2 - a0) * ex1 - (a1 - a0) * ex2), x0, y0,
                        den, S.base);
    }
    {
      int64_t z0 = int64_t(p.z[0]), z1 = int64_t(p.z[1]), z2 = int64_t(p.z[2]);
      int64_t nz = sg * ((z1 - z0) * ey2 - (z2 - z0) * ey1), nzy = sg * ((z2 - z0) * ex1 - (z1 - z0) * ex2);
      S.zplane = abs(z1 - z0) < (int64_t(1) << 24) && abs(z2 - z0) < (int64_t(1) << 24);
      if (S.zplane) {
        S.z = MakePlane(z0, nz, nzy, x0, y0, den, S.base);
      } else {
        S.zf0 = float(z0);
        S.zfnx = float(nz) / float(den * ss);
        S.zfny = float(nzy) / float(den * ss);
        S.fx0 = ss * x0;
        S.fy0 = ss * y0;
      }
    }
    if (textured) {
      if (fst) {
        int64_t u0 = Fixed(p.vertex[0].z), u1 = Fixed(p.vertex[1].z), u2 = Fixed(p.vertex[2].z);
        int64_t v0 = Fixed(p.vertex[0].w), v1 = Fixed(p.vertex[1].w), v2 = Fixed(p.vertex[2].w);
        S.u = MakePlane(u0, sg * ((u1 - u0) * ey2 - (u2 - u0) * ey1), sg * ((u2 - u0) * ex1 - (u1 - u0) * ex2), x0, y0,
                        den, S.base);
        S.v = MakePlane(v0, sg * ((v1 - v0) * ey2 - (v2 - v0) * ey1), sg * ((v2 - v0) * ex1 - (v1 - v0) * ex2), x0, y0,
                        den, S.base);
        S.uh = MakeHalves(S.u);
        S.vh = MakeHalves(S.v);
      } else {
        float fsg = float(sg), fex1 = float(ex1), fex2 = float(ex2), fey1 = float(ey1), fey2 = float(ey2);
        vec3 a0 = vec3(p.vertex[0].z, p.vertex[0].w, p.q[0]);
        vec3 a1 = vec3(p.vertex[1].z, p.vertex[1].w, p.q[1]);
        vec3 a2 = vec3(p.vertex[2].z, p.vertex[2].w, p.q[2]);
        S.fa0 = a0;
        S.fnx = fsg * ((a1 - a0) * fey2 - (a2 - a0) * fey1);
        S.fny = fsg * ((a2 - a0) * fex1 - (a1 - a0) * fex2);
        S.fx0 = ss * x0;
        S.fy0 = ss * y0;
        S.fden = den;
      }
    }
    S.kind = 3;
    return;
  }
  S.sx0 = ss * minx;
  S.sx1 = ss * maxx;
  S.sy0 = ss * miny;
  S.sy1 = ss * maxy;
  S.flat_colour = ivec4(p.colour[1]);
  S.flat_z = min(p.z[1], S.zmax);
  S.flat_fog = int(p.fog[1]);
  if (textured) {
    int64_t dxs = X[1] - X[0], dys = Y[1] - Y[0];
    int64_t sgx = dxs < 0 ? -1 : 1, sgy = dys < 0 ? -1 : 1;
    if (dxs == 0) dxs = 1;
    if (dys == 0) dys = 1;
    if (fst) {
      int64_t u0 = Fixed(p.vertex[0].z), u1 = Fixed(p.vertex[1].z);
      int64_t v0 = Fixed(p.vertex[0].w), v1 = Fixed(p.vertex[1].w);
      S.u = MakePlane(u0, sgx * (u1 - u0), 0, X[0], Y[0], dxs * sgx, S.base);
      S.v = MakePlane(v0, 0, sgy * (v1 - v0), X[0], Y[0], dys * sgy, S.base);
      S.uh = MakeHalves(S.u);
      S.vh = MakeHalves(S.v);
    } else {
      // S along x over |dx|, T along y over |dy|: one denominator, the other numerator scaled.
      S.fa0 = vec3(p.vertex[0].z, p.vertex[0].w, p.q[1]);
      S.fnx = vec3(float(sgx) * (p.vertex[1].z - p.vertex[0].z), 0.0, 0.0);
      S.fny = vec3(0.0, float(sgy) * (p.vertex[1].w - p.vertex[0].w) * float(dxs * sgx) / float(dys * sgy), 0.0);
      S.fx0 = ss * X[0];
      S.fy0 = ss * Y[0];
      S.fden = dxs * sgx;
    }
  }
  S.kind = 6;
}

// Where a target pixel samples: k its 1x pixel from the planes' base, r the target pixel
// inside that 1x pixel (0 .. s - 1 each way).
struct At {
  ivec2 k, r;
};

int64_t PlaneValue(Plane pl, At a) {
  return pl.base + pl.dx * int64_t(a.k.x) + pl.dy * int64_t(a.k.y) + pl.dxq * int64_t(a.r.x) +
         pl.dyq * int64_t(a.r.y) + int64_t(Over(pl.dxr * a.r.x + pl.dyr * a.r.y, pc.scale));
}
int PlaneAt(Plane pl, At a) { return int(PlaneValue(pl, a) >> 24); }
// The plane at the point, and s times it exactly (in s-ths of the first's unit): with
// w = base + d k + dq r, the first is w + (dr r) / s, the second s w + dr r.
ivec2 PlaneAtBoth(Plane pl, At a) {
  int64_t w = pl.base + pl.dx * int64_t(a.k.x) + pl.dy * int64_t(a.k.y) + pl.dxq * int64_t(a.r.x) +
              pl.dyq * int64_t(a.r.y);
  int m = pl.dxr * a.r.x + pl.dyr * a.r.y;
  return ivec2(int((w + int64_t(Over(m, pc.scale))) >> 24), int((int64_t(pc.scale) * w + int64_t(m)) >> 24));
}

// The same at the target pixel's centre: the s x s target pixels of a 1x pixel sit evenly
// around its sampling point, target pixel r at 2 r + 1 - s halves of a target pixel from
// it. A filtered read takes its texels there, so that over a 1x pixel its samples weigh the
// texels as the GS's one read does, and reach no texel farther off than half a pixel.
ivec2 PlaneAtBothCentred(Plane pl, Halves h, At a) {
  int s = pc.scale;
  ivec2 m = 2 * a.r + 1 - s;
  int64_t w = pl.base + pl.dx * int64_t(a.k.x) + pl.dy * int64_t(a.k.y);
  // floor((dhr.x m.x + dhr.y m.y) / 2 s), the numerator above -32 s: kept positive.
  int part = h.dxhr * m.x + h.dyhr * m.y + 32 * s;
  int64_t at = w + h.dxh * int64_t(m.x) + h.dyh * int64_t(m.y) + int64_t(int((float(part) + 0.5) / float(2 * s)) - 16);
  int64_t scaled = int64_t(s) * w + ((pl.dx * int64_t(m.x) + pl.dy * int64_t(m.y)) >> 1);
  return ivec2(int(at >> 24), int(scaled >> 24));
}

// A sprite's U runs along x only and its V along y only: the other terms are left out.
// Centred: at the target pixel's centre.
Coords PlaneCoords(At a, bool tri, bool centred) {
  At au = tri ? a : At(ivec2(a.k.x, 0), ivec2(a.r.x, 0)), av = tri ? a : At(ivec2(0, a.k.y), ivec2(0, a.r.y));
  ivec2 u = centred ? PlaneAtBothCentred(S.u, S.uh, au) : PlaneAtBoth(S.u, au);
  ivec2 v = centred ? PlaneAtBothCentred(S.v, S.vh, av) : PlaneAtBoth(S.v, av);
  return Coords(ivec2(u.x, v.x), ivec2(u.y, v.y));
}
// fu, fv in 1/16 texel.
Coords FloatCoords(float fu, float fv) {
  float s = float(pc.scale);
  return Coords(ivec2(ToCoord(fu), ToCoord(fv)), ivec2(ToCoord(fu * s), ToCoord(fv * s)));
}

// d: the 1x offset from the vertex in 12.4 units, exact where the target pixel is on a 1x
// pixel, so that S, T and Q are there what the GS computes.
float FloatAt(float a0, float nx, float ny, vec2 d) {
  precise float v = a0 + (nx * d.x + ny * d.y) / float(S.fden);
  return v;
}

// Target pixel P of the prim set up in S, a triangle (tri) or a sprite, that reads its
// texture as texturing and coords say: all three are constants where it is called.
void Shade(ivec2 P, uint depth_mask, bool tri, int texturing, int coords) {
  if (S.kind == 0 || any(greaterThanEqual(P, imageSize(colour_img)))) return;
  int s = pc.scale;
  int px1 = Over(P.x, s) - pc.margin, py1 = Over(P.y, s);
  if (px1 < S.clip.x || px1 > S.clip.z || py1 < S.clip.y || py1 > S.clip.w) return;
  int64_t qx = SampleX(P.x), qy = SampleY(P.y);
  At at = At(ivec2(px1, py1) - S.base, P - s * ivec2(px1 + pc.margin, py1));
  uint prim = S.prim.prim;
  bool textured = texturing != kUntextured, fogging = Bits(prim, 5, 1) != 0u;
  bool blending = Bits(prim, 6, 1) != 0u;
  bool fst = coords == kCoordsUv || (coords == kCoordsAny && Bits(prim, 8, 1) != 0u);
  ivec4 colour;
  uint z;
  int fogv;
  Coords uv = Coords(ivec2(0), ivec2(0));
  float qv = 1.0;
  // A read that filters (by its LOD; for STQ, Q at the sampling point gives it) takes its
  // texels at the target pixel's centre, centre 12.4 units / s from the sampling point.
  bool filtering = texturing == kFiltered || texturing == kFrameCopy;
  bool centred_uv = filtering && LinearAt(S.prim, Lod(S.prim, 1.0));
  int64_t centre = 8 - 8 * int64_t(s);
  if (tri) {
    for (int i = 0; i < 3; ++i) {
      if (S.ea[i] * qx + S.eb[i] * qy + S.ec[i] <= 0) return;
    }
    if (S.gouraud) {
      colour = ivec4(PlaneAt(S.rgba[0], at), PlaneAt(S.rgba[1], at), PlaneAt(S.rgba[2], at), PlaneAt(S.rgba[3], at));
      colour = clamp(colour, 0, 255);
    } else {
      colour = S.flat_colour;
    }
    fogv = clamp(PlaneAt(S.fog, at), 0, 255);
    int64_t zz;
    if (S.zplane) {
      zz = PlaneValue(S.z, at) >> 24;
    } else {
      zz = int64_t(floor(S.zf0 + S.zfnx * float(qx - S.fx0) + S.zfny * float(qy - S.fy0)));
    }
    z = zz >= int64_t(S.zmax) ? S.zmax : uint(max(zz, int64_t(0)));
    if (textured) {
      if (fst) {
        uv = PlaneCoords(at, tri, centred_uv);
      } else {
        vec2 d = vec2(float(qx - S.fx0), float(qy - S.fy0)) / float(s);
        qv = FloatAt(S.fa0.z, S.fnx.z, S.fny.z, d);
        if (filtering && LinearAt(S.prim, Lod(S.prim, qv))) {
          d = vec2(float(qx + centre - S.fx0), float(qy + centre - S.fy0)) / float(s);
          qv = FloatAt(S.fa0.z, S.fnx.z, S.fny.z, d);
        }
        float sq = FloatAt(S.fa0.x, S.fnx.x, S.fny.x, d), tq = FloatAt(S.fa0.y, S.fnx.y, S.fny.y, d);
        uv = FloatCoords(sq / qv * float(16 * S.prim.texw), tq / qv * float(16 * S.prim.texh));
      }
    }
  } else {
    if (qx < S.sx0 || qx >= S.sx1 || qy < S.sy0 || qy >= S.sy1) return;
    colour = S.flat_colour;
    z = S.flat_z;
    fogv = S.flat_fog;
    if (textured) {
      if (fst) {
        uv = PlaneCoords(at, tri, centred_uv);
      } else {
        qv = S.fa0.z;
        int64_t c = filtering && LinearAt(S.prim, Lod(S.prim, qv)) ? centre : 0;
        vec2 d = vec2(float(qx + c - S.fx0), float(qy + c - S.fy0)) / float(s);
        uv = FloatCoords(FloatAt(S.fa0.x, S.fnx.x, 0.0, d) / qv * float(16 * S.prim.texw),
                         FloatAt(S.fa0.y, 0.0, S.fny.y, d) / qv * float(16 * S.prim.texh));
      }
    }
  }

  if (textured) {
    GpuPrim p = S.prim;
    int lod = fst ? Lod(p, 1.0) : Lod(p, qv);
    bool filtered = texturing == kFiltered || texturing == kFrameCopy;
    ivec4 t = Sample(p, uv, filtered && LinearAt(p, lod), texturing == kFrameCopy, uint(px1) >= uint(pc.width));
    colour = TextureFunction(colour, t, Bits(p.tex0.y, 3, 2), Bits(p.tex0.y, 2, 1) != 0u);
  }
  if (fogging) {
    ivec3 fc = ivec3(Unpack(S.prim.fogcol).rgb);
    colour.rgb = clamp((fogv * colour.rgb + (255 - fogv) * fc) >> 8, 0, 255);
  }

  // Tests in the GS's order: alpha, destination alpha, depth.
  uint test = S.prim.test;
  bool write_frame = true, write_z = S.prim.zmsk == 0u && Bits(test, 16, 1) != 0u, keep_alpha = false;
  if (Bits(test, 0, 1) != 0u && !AlphaTest(Bits(test, 1, 3), colour.a, int(Bits(test, 4, 8)))) {
    uint afail = Bits(test, 12, 2);
    if (afail == 0u) return;
    if (afail == 1u) write_z = false;
    else if (afail == 2u) write_frame = false;
    else {
      write_z = false;
      keep_alpha = true;
    }
  }
  uint raw = imageLoad(colour_img, P).r;
  if (Bits(test, 14, 1) != 0u && ((raw >> 31) != Bits(test, 15, 1))) return;
  if (Bits(test, 16, 1) != 0u) {
    uint ztst = Bits(test, 17, 2);
    if (ztst == 0u) return;
    if (ztst != 1u) {
      uint zd = imageLoad(depth_img, P).r & depth_mask;
      if (ztst == 2u ? z < zd : z <= zd) return;
    }
    if (write_z) imageStore(depth_img, P, uvec4(z));
  }
  if (!write_frame) return;

  // Blend: ((A - B) C >> 7) + D where ABE (and PABE) allow, then clamp or wrap, FBA.
  uint flags = S.prim.flags;
  ivec4 cd = Unpack(raw);
  ivec3 rgb = colour.rgb;
  if (blending && (Bits(flags, 1, 1) == 0u || colour.a >= 0x80)) {
    uint alpha = S.prim.alpha;
    uint a = Bits(alpha, 0, 2), b = Bits(alpha, 2, 2), c = Bits(alpha, 4, 2), d = Bits(alpha, 6, 2);
    ivec3 A = a == 0u ? colour.rgb : a == 1u ? cd.rgb : ivec3(0);
    ivec3 B = b == 0u ? colour.rgb : b == 1u ? cd.rgb : ivec3(0);
    ivec3 D = d == 0u ? colour.rgb : d == 1u ? cd.rgb : ivec3(0);
    int C = c == 0u ? colour.a : c == 1u ? cd.a : c == 2u ? int(S.prim.fix & 0xFFu) : 0;
    rgb = (((A - B) * C) >> 7) + D;
  }
  if (blending) rgb = Bits(flags, 2, 1) != 0u ? clamp(rgb, 0, 255) : rgb & 255;
  int alpha_out = colour.a | (Bits(flags, 0, 1) != 0u ? 0x80 : 0);
  uint keep = S.prim.fbmsk | (keep_alpha ? 0xFF000000u : 0u);
  uint out_px = (Pack(ivec4(rgb, alpha_out)) & ~keep) | (raw & keep);
  imageStore(colour_img, P, uvec4(out_px));
}

// The first row at or below row lo of a block that this invocation draws (it draws every
// kLaneRows-th row, starting at its own).
int FirstRow(int lo) { return lo + ((int(gl_LocalInvocationID.y) - lo) & (kLaneRows - 1)); }

// The pixels inside [lo, hi) of the 64 x 64 tile at corner that this invocation draws, of
// the prim set up in S: only the 8-pixel columns and the rows the box reaches, as a software
// driver runs every pixel's whole shading under a mask, however few of them the box holds.
void ShadeBox(ivec2 corner, ivec2 lo, ivec2 hi, uint depth_mask, bool tri, int texturing, int coords) {
  int lane = int(gl_LocalInvocationID.x);
  ivec2 first = max(lo - corner, ivec2(0)), last = min(hi - 1 - corner, ivec2(63));
  for (int y = FirstRow(first.y); y <= last.y; y += kLaneRows) {
    for (int bx = first.x / 8; bx <= last.x / 8; ++bx) {
      ivec2 P = corner + ivec2(lane + 8 * bx, y);
      if (all(greaterThanEqual(P, lo)) && all(lessThan(P, hi))) Shade(P, depth_mask, tri, texturing, coords);
    }
  }
}

// The prim set up in S over [lo, hi) of a tile. A software driver runs every branch's
// both sides under a mask (an early return skips nothing), but leaves a loop no lane is
// in; so the branch on the prim's kind, texturing and coordinates stands outside the pixel
// loops, and each loop holds only the shading of its own kind: an untextured panel pays for
// no texture reads, a glyph sprite for no perspective division. Each loop a prim is not
// for runs once, masked.
void ShadePrim(ivec2 corner, ivec2 lo, ivec2 hi, uint depth_mask) {
  int texturing = Texturing(S.prim);
  bool uv = Bits(S.prim.prim, 8, 1) != 0u;
  if (S.kind == 3) {
    if (texturing == kUntextured) ShadeBox(corner, lo, hi, depth_mask, true, kUntextured, kCoordsAny);
    else if (texturing == kNearest) ShadeBox(corner, lo, hi, depth_mask, true, kNearest, kCoordsAny);
    else ShadeBox(corner, lo, hi, depth_mask, true, kFiltered, kCoordsAny);
  } else if (S.kind == 6) {
    // A sprite's filtering for STQ is decided per pixel: nearest-only prims never filter.
    bool copy_margins = S.prim.texkind == 1u && S.prim.frame_copy != 0u && S.prim.stretched != 0u;
    if (texturing == kUntextured) ShadeBox(corner, lo, hi, depth_mask, false, kUntextured, kCoordsAny);
    else if (copy_margins) ShadeBox(corner, lo, hi, depth_mask, false, kFrameCopy, kCoordsAny);
    else if (!uv) ShadeBox(corner, lo, hi, depth_mask, false, kFiltered, kCoordsStq);
    else if (texturing == kNearest) ShadeBox(corner, lo, hi, depth_mask, false, kNearest, kCoordsUv);
    else ShadeBox(corner, lo, hi, depth_mask, false, kFiltered, kCoordsUv);
  }
}

// --- the PCRTC merge ----------------------------------------------------------------------------

// Circuit 1 (the composite) over the background colour (SLBG) or over circuit 2, which
// shows the same frame (no other merge comes here), by ALP (MMOD) or circuit 1's alpha.
void Merge(ivec2 P) {
  uint pmode = pc.pmode;
  bool mmod = Bits(pmode, 5, 1) != 0u, slbg = Bits(pmode, 7, 1) != 0u;
  ivec4 p1 = Unpack(imageLoad(colour_img, P).r);
  ivec3 lower = slbg ? Unpack(pc.bgcolor).rgb : p1.rgb;
  int a = mmod ? int(Bits(pmode, 8, 8)) : min(2 * p1.a, 255);
  ivec3 rgb = a == 255 ? p1.rgb : a == 0 ? lower : (p1.rgb * a + lower * (255 - a) + 127) / 255;
  imageStore(colour_img, P, uvec4(Pack(ivec4(rgb, p1.a))));
}

void main() {
  if (pc.mode == -1) {
    for (int r = FirstRow(0); r < 8; r += kLaneRows) {
      ivec2 P = ivec2(gl_GlobalInvocationID.x, gl_WorkGroupID.y * 8 + r);
      if (all(lessThan(P, imageSize(colour_img)))) Merge(P);
    }
    return;
  }
  if (pc.mode >= 0) {
    // One prim over 64 x 64 pixels a workgroup.
    MakeSetup(uint(pc.mode));
    ivec2 corner = ivec2(pc.x0, pc.y0) + ivec2(gl_WorkGroupID.xy) * 64;
    ShadePrim(corner, corner, corner + 64, pc.depth_mask);
    return;
  }
  // A tile list: a workgroup per 64 x 64 tile, its prims in order at every pixel.
  uint tile = gl_WorkGroupID.x + gl_WorkGroupID.y * 65535u;
  if (tile >= uint(pc.y0)) return;
  uvec4 header = tiles[tile];
  ivec2 corner = ivec2(header.xy);
  for (uint e = 0u; e < header.w; ++e) {
    uvec4 entry = tiles[header.z + e];
    ivec2 lo = ivec2(entry.y & 0xFFFFu, entry.y >> 16), hi = ivec2(entry.z & 0xFFFFu, entry.z >> 16);
    MakeSetup(entry.x);
    ShadePrim(corner, lo, hi, entry.w);
  }
}
