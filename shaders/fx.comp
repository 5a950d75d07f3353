#version 450
// kFx: the game's recorded GS draws replayed over the composite at the internal scale, and
// the PCRTC's circuit merge. Target pixel P samples the GS window at 1x point
// (P.x / s - margin, P.y / s): in 12.4 units the integers Q / s with Q = 16 P - 16 s margin
// (x) and 16 P (y). Coverage and the attribute planes are the GS's own integer arithmetic
// over that grid, so at scale 1 a draw writes what the GS writes: triangles by their edge
// functions with the top-left rule, sprites [min, max), colours, fog and UV on planes with
// 24 fractional bits based at the primitive's first pixel, then texture, fog, alpha test,
// destination alpha test, depth test, blend, clamp, FBA and the frame mask.
#extension GL_EXT_shader_explicit_arithmetic_types_int64 : require
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

struct GpuPrim {
  vec4 vertex[3];  // x, y (1x pixels), U / 16, V / 16 or S, T
  vec4 colour[3];  // 0-255
  float q[3];
  uint tex1_k;     // TEX1 bits 32-63 (K)
  float fog[3];
  uint fogcol;
  uint z[3];
  uint pad1;
  uint kind;       // 3 triangle, 6 sprite
  uint prim;
  uint texkind;    // 0 none, 1 texture, 2 the frame
  uint pad2;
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
layout(set = 0, binding = 1, rgba8) uniform image2D colour_img;
layout(set = 0, binding = 2, r32ui) uniform uimage2D depth_img;
layout(set = 0, binding = 3) uniform sampler2D tex;
layout(std430, set = 0, binding = 4) readonly buffer Tiles { uvec4 tiles[]; };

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

// A linear attribute a0 at the sample (X0, Y0) (12.4, scaled by s) with numerators nx,
// ny over den: its plane based at target pixel B, as the GS's planes are.
struct Linear {
  int64_t x0, y0, den;  // den already times s
  ivec2 base;           // target pixel the planes start at
};
int64_t SampleX(int x) { return 16 * int64_t(x) - 16 * int64_t(pc.scale) * pc.margin; }
int64_t SampleY(int y) { return 16 * int64_t(y); }
int PlaneAt(Linear l, int64_t a0, int64_t nx, int64_t ny, ivec2 p) {
  int64_t base = PlaneDiv(a0 * l.den + nx * (SampleX(l.base.x) - l.x0) + ny * (SampleY(l.base.y) - l.y0), l.den);
  int64_t dx = PlaneDiv(nx * 16, l.den), dy = PlaneDiv(ny * 16, l.den);
  return int((base + dx * int64_t(p.x - l.base.x) + dy * int64_t(p.y - l.base.y)) >> 24);
}
float PlaneF(Linear l, float a0, float nx, float ny, ivec2 p) {
  precise float v = a0 + (nx * float(SampleX(p.x) - l.x0) + ny * float(SampleY(p.y) - l.y0)) / float(l.den);
  return v;
}

// --- textures ------------------------------------------------------------------------------

int WrapAxis(int c, uint mode, int size, int lo, int hi) {
  if (mode == 0u) return c & (size - 1);
  if (mode == 1u) return clamp(c, 0, size - 1);
  if (mode == 2u) return clamp(c, lo, hi);
  return (c & lo) | hi;
}

ivec4 Fetch(ivec2 t) {
  ivec2 size = textureSize(tex, 0);
  return ivec4(round(texelFetch(tex, clamp(t, ivec2(0), size - 1), 0) * 255.0));
}

// The texel of the recorded texture (1x texels) or of the frame itself (the target at the
// scale) at u, v in 1/16 texel.
ivec4 Sample(GpuPrim p, int u, int v, bool linear) {
  int s = pc.scale;
  bool frame = p.texkind == 2u;
  uint wms = Bits(p.clamp_.x, 0, 2), wmt = Bits(p.clamp_.x, 2, 2);
  int minu = int(Bits(p.clamp_.x, 4, 10)), maxu = int(Bits(p.clamp_.x, 14, 10));
  int minv = int(Bits(p.clamp_.x, 24, 8) | (Bits(p.clamp_.y, 0, 2) << 8)), maxv = int(Bits(p.clamp_.y, 2, 10));
  int tw = int(p.texw), th = int(p.texh);
  if (frame && s > 1) {
    // The frame at the scale: texel coordinates in target pixels, clamped to the target.
    u *= s;
    v *= s;
  }
  ivec2 off = frame ? ivec2(s * pc.margin, 0) : ivec2(0);
  bool wrap = !frame || s == 1;
  if (!linear) {
    int x = u >> 4, y = v >> 4;
    if (wrap) {
      x = WrapAxis(x, wms, tw, minu, maxu);
      y = WrapAxis(y, wmt, th, minv, maxv);
    }
    return Fetch(ivec2(x, y) + off);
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
  ivec4 c00 = Fetch(ivec2(xa, ya) + off), c10 = Fetch(ivec2(xb, ya) + off);
  ivec4 c01 = Fetch(ivec2(xa, yb) + off), c11 = Fetch(ivec2(xb, yb) + off);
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

// --- one primitive at one target pixel ---------------------------------------------------------

void DrawAt(uint index, ivec2 P, uint depth_mask) {
  GpuPrim p = prims[index];
  int s = pc.scale;
  int64_t ss = int64_t(s);
  int64_t qx = SampleX(P.x), qy = SampleY(P.y);
  // The scissor, in 1x pixels (the stretched sprites of a widened picture reach into the margins).
  int px1 = P.x / s - pc.margin, py1 = P.y / s;
  if (px1 < max(p.scissor[0], -pc.margin) || px1 > min(p.scissor[2], 2047) || py1 < max(p.scissor[1], 0) ||
      py1 > min(p.scissor[3], 2047)) {
    return;
  }
  bool tri = p.kind == 3u;
  int n = tri ? 3 : 2;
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
  // The pixel the GS bases its planes at: the first inside the bounds and the scissor.
  ivec2 base = ivec2(int(max(CeilDiv(ss * minx + 16 * ss * pc.margin, 16), ss * (max(p.scissor[0], -pc.margin) + pc.margin))),
                     int(max(CeilDiv(ss * miny, 16), ss * max(p.scissor[1], 0))));
  bool gouraud = Bits(p.prim, 3, 1) != 0u, textured = Bits(p.prim, 4, 1) != 0u;
  bool fogging = Bits(p.prim, 5, 1) != 0u, blending = Bits(p.prim, 6, 1) != 0u, fst = Bits(p.prim, 8, 1) != 0u;
  uint zpsm = p.zpsm;
  uint zmax = zpsm == 0u ? 0xFFFFFFFFu : zpsm == 1u ? 0xFFFFFFu : 0xFFFFu;

  ivec4 colour;
  uint z;
  int fogv;
  int u = 0, v = 0;
  float qv = 1.0;
  if (tri) {
    int64_t D = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (D == 0) return;
    int64_t sg = D > 0 ? 1 : -1;
    for (int i = 0; i < 3; ++i) {
      int j = (i + 1) % 3;
      int64_t A = -(Y[j] - Y[i]) * sg, B = (X[j] - X[i]) * sg;
      int64_t C = -(A * X[i] + B * Y[i]);
      bool top_left = A > 0 || (A == 0 && B > 0);
      if (A * qx + B * qy + ss * C + (top_left ? 1 : 0) <= 0) return;
    }
    Linear l = Linear(ss * X[0], ss * Y[0], D * sg * ss, base);
    int64_t ex1 = X[1] - X[0], ex2 = X[2] - X[0], ey1 = Y[1] - Y[0], ey2 = Y[2] - Y[0];
    if (gouraud) {
      for (int c = 0; c < 4; ++c) {
        int64_t a0 = int64_t(p.colour[0][c]), a1 = int64_t(p.colour[1][c]), a2 = int64_t(p.colour[2][c]);
        colour[c] = PlaneAt(l, a0, sg * ((a1 - a0) * ey2 - (a2 - a0) * ey1), sg * ((a2 - a0) * ex1 - (a1 - a0) * ex2), P);
      }
      colour = clamp(colour, 0, 255);
    } else {
      colour = ivec4(p.colour[2]);
    }
    {
      int64_t a0 = int64_t(p.fog[0]), a1 = int64_t(p.fog[1]), a2 = int64_t(p.fog[2]);
      fogv = clamp(PlaneAt(l, a0, sg * ((a1 - a0) * ey2 - (a2 - a0) * ey1), sg * ((a2 - a0) * ex1 - (a1 - a0) * ex2), P),
                   0, 255);
    }
    {
      // Depth: exact integers while the differences allow, else single precision.
      int64_t z0 = int64_t(p.z[0]), z1 = int64_t(p.z[1]), z2 = int64_t(p.z[2]);
      int64_t nz = sg * ((z1 - z0) * ey2 - (z2 - z0) * ey1), nzy = sg * ((z2 - z0) * ex1 - (z1 - z0) * ex2);
      int64_t zz;
      if (abs(z1 - z0) < (int64_t(1) << 24) && abs(z2 - z0) < (int64_t(1) << 24)) {
        zz = z0 + FloorDiv(nz * (qx - l.x0) + nzy * (qy - l.y0), l.den);
      } else {
        zz = int64_t(floor(float(z0) + (float(nz) * float(qx - l.x0) + float(nzy) * float(qy - l.y0)) / float(l.den)));
      }
      z = zz >= int64_t(zmax) ? zmax : uint(max(zz, int64_t(0)));
    }
    if (textured) {
      if (fst) {
        int64_t u0 = Fixed(p.vertex[0].z), u1 = Fixed(p.vertex[1].z), u2 = Fixed(p.vertex[2].z);
        int64_t v0 = Fixed(p.vertex[0].w), v1 = Fixed(p.vertex[1].w), v2 = Fixed(p.vertex[2].w);
        u = PlaneAt(l, u0, sg * ((u1 - u0) * ey2 - (u2 - u0) * ey1), sg * ((u2 - u0) * ex1 - (u1 - u0) * ex2), P);
        v = PlaneAt(l, v0, sg * ((v1 - v0) * ey2 - (v2 - v0) * ey1), sg * ((v2 - v0) * ex1 - (v1 - v0) * ex2), P);
      } else {
        float fsg = float(sg), fex1 = float(ex1), fex2 = float(ex2), fey1 = float(ey1), fey2 = float(ey2);
        vec3 a0 = vec3(p.vertex[0].z, p.vertex[0].w, p.q[0]);
        vec3 a1 = vec3(p.vertex[1].z, p.vertex[1].w, p.q[1]);
        vec3 a2 = vec3(p.vertex[2].z, p.vertex[2].w, p.q[2]);
        vec3 nx = fsg * ((a1 - a0) * fey2 - (a2 - a0) * fey1), ny = fsg * ((a2 - a0) * fex1 - (a1 - a0) * fex2);
        float sq = PlaneF(l, a0.x, nx.x, ny.x, P), tq = PlaneF(l, a0.y, nx.y, ny.y, P);
        qv = PlaneF(l, a0.z, nx.z, ny.z, P);
        u = ToCoord(sq / qv * float(16 * p.texw));
        v = ToCoord(tq / qv * float(16 * p.texh));
      }
    }
  } else {
    if (qx < ss * minx || qx >= ss * maxx || qy < ss * miny || qy >= ss * maxy) return;
    colour = ivec4(p.colour[1]);
    z = min(p.z[1], zmax);
    fogv = int(p.fog[1]);
    if (textured) {
      int64_t dxs = X[1] - X[0], dys = Y[1] - Y[0];
      int64_t sgx = dxs < 0 ? -1 : 1, sgy = dys < 0 ? -1 : 1;
      if (dxs == 0) dxs = 1;
      if (dys == 0) dys = 1;
      Linear lx = Linear(ss * X[0], ss * Y[0], dxs * sgx * ss, base);
      Linear ly = Linear(ss * X[0], ss * Y[0], dys * sgy * ss, base);
      if (fst) {
        int64_t u0 = Fixed(p.vertex[0].z), u1 = Fixed(p.vertex[1].z);
        int64_t v0 = Fixed(p.vertex[0].w), v1 = Fixed(p.vertex[1].w);
        u = PlaneAt(lx, u0, sgx * (u1 - u0), 0, P);
        v = PlaneAt(ly, v0, 0, sgy * (v1 - v0), P);
      } else {
        float sq = PlaneF(lx, p.vertex[0].z, float(sgx) * (p.vertex[1].z - p.vertex[0].z), 0.0, P);
        float tq = PlaneF(ly, p.vertex[0].w, 0.0, float(sgy) * (p.vertex[1].w - p.vertex[0].w), P);
        qv = p.q[1];
        u = ToCoord(sq / qv * float(16 * p.texw));
        v = ToCoord(tq / qv * float(16 * p.texh));
      }
    }
  }

  if (textured) {
    int lod = fst ? Lod(p, 1.0) : Lod(p, qv);
    ivec4 t = Sample(p, u, v, LinearAt(p, lod));
    colour = TextureFunction(colour, t, Bits(p.tex0.y, 3, 2), Bits(p.tex0.y, 2, 1) != 0u);
  }
  if (fogging) {
    ivec3 fc = ivec3(Unpack(p.fogcol).rgb);
    colour.rgb = clamp((fogv * colour.rgb + (255 - fogv) * fc) >> 8, 0, 255);
  }

  // Tests in the GS's order: alpha, destination alpha, depth.
  bool write_frame = true, write_z = p.zmsk == 0u && Bits(p.test, 16, 1) != 0u, keep_alpha = false;
  if (Bits(p.test, 0, 1) != 0u && !AlphaTest(Bits(p.test, 1, 3), colour.a, int(Bits(p.test, 4, 8)))) {
    uint afail = Bits(p.test, 12, 2);
    if (afail == 0u) return;
    if (afail == 1u) write_z = false;
    else if (afail == 2u) write_frame = false;
    else {
      write_z = false;
      keep_alpha = true;
    }
  }
  uint raw = Pack(ivec4(round(imageLoad(colour_img, P) * 255.0)));
  if (Bits(p.test, 14, 1) != 0u && ((raw >> 31) != Bits(p.test, 15, 1))) return;
  if (Bits(p.test, 16, 1) != 0u) {
    uint ztst = Bits(p.test, 17, 2);
    if (ztst == 0u) return;
    if (ztst != 1u) {
      uint zd = imageLoad(depth_img, P).r & depth_mask;
      if (ztst == 2u ? z < zd : z <= zd) return;
    }
    if (write_z) imageStore(depth_img, P, uvec4(z));
  }
  if (!write_frame) return;

  // Blend: ((A - B) C >> 7) + D where ABE (and PABE) allow, then clamp or wrap, FBA.
  ivec4 cd = Unpack(raw);
  ivec3 rgb = colour.rgb;
  bool blend = blending && (Bits(p.flags, 1, 1) == 0u || colour.a >= 0x80);
  if (blend) {
    uint a = Bits(p.alpha, 0, 2), b = Bits(p.alpha, 2, 2), c = Bits(p.alpha, 4, 2), d = Bits(p.alpha, 6, 2);
    ivec3 A = a == 0u ? colour.rgb : a == 1u ? cd.rgb : ivec3(0);
    ivec3 B = b == 0u ? colour.rgb : b == 1u ? cd.rgb : ivec3(0);
    ivec3 D = d == 0u ? colour.rgb : d == 1u ? cd.rgb : ivec3(0);
    int C = c == 0u ? colour.a : c == 1u ? cd.a : c == 2u ? int(p.fix & 0xFFu) : 0;
    rgb = (((A - B) * C) >> 7) + D;
  }
  if (blending) rgb = Bits(p.flags, 2, 1) != 0u ? clamp(rgb, 0, 255) : rgb & 255;
  int alpha = colour.a | (Bits(p.flags, 0, 1) != 0u ? 0x80 : 0);
  uint out_px = Pack(ivec4(rgb, alpha));
  uint keep = p.fbmsk | (keep_alpha ? 0xFF000000u : 0u);
  out_px = (out_px & ~keep) | (raw & keep);
  imageStore(colour_img, P, vec4(Unpack(out_px)) / 255.0);
}

// --- the PCRTC merge ----------------------------------------------------------------------------

// Circuit 1 (the composite) over the background colour (SLBG) or over circuit 2, which
// shows the same frame (no other merge comes here), by ALP (MMOD) or circuit 1's alpha.
void Merge(ivec2 P) {
  uint pmode = pc.pmode;
  bool mmod = Bits(pmode, 5, 1) != 0u, slbg = Bits(pmode, 7, 1) != 0u;
  ivec4 p1 = ivec4(round(imageLoad(colour_img, P) * 255.0));
  ivec3 lower = slbg ? Unpack(pc.bgcolor).rgb : p1.rgb;
  int a = mmod ? int(Bits(pmode, 8, 8)) : min(2 * p1.a, 255);
  ivec3 rgb = a == 255 ? p1.rgb : a == 0 ? lower : (p1.rgb * a + lower * (255 - a) + 127) / 255;
  imageStore(colour_img, P, vec4(ivec4(rgb, p1.a)) / 255.0);
}

void main() {
  ivec2 size = imageSize(colour_img);
  if (pc.mode == -1) {
    ivec2 P = ivec2(gl_GlobalInvocationID.xy);
    if (all(lessThan(P, size))) Merge(P);
    return;
  }
  if (pc.mode >= 0) {
    ivec2 P = ivec2(pc.x0, pc.y0) + ivec2(gl_GlobalInvocationID.xy);
    if (all(lessThan(P, size))) DrawAt(uint(pc.mode), P, pc.depth_mask);
    return;
  }
  // A tile list: 16 groups per 64 x 64 tile, each a 16 x 16 block, 2 x 2 pixels an invocation.
  uint group = gl_WorkGroupID.x + gl_WorkGroupID.y * 65535u;
  uint tile = group / 16u;
  if (tile >= uint(pc.y0)) return;
  uvec4 header = tiles[tile];
  uint block = group % 16u;
  ivec2 corner = ivec2(header.xy) + ivec2(int(block % 4u) * 16, int(block / 4u) * 16) + ivec2(gl_LocalInvocationID.xy) * 2;
  for (int k = 0; k < 4; ++k) {
    ivec2 P = corner + ivec2(k & 1, k >> 1);
    if (any(greaterThanEqual(P, size))) continue;
    for (uint e = 0u; e < header.w; ++e) {
      uvec4 entry = tiles[header.z + e];
      ivec2 lo = ivec2(entry.y & 0xFFFFu, entry.y >> 16), hi = ivec2(entry.z & 0xFFFFu, entry.z >> 16);
      if (any(lessThan(P, lo)) || any(greaterThanEqual(P, hi))) continue;
      DrawAt(entry.x, P, entry.w);
    }
  }
}
