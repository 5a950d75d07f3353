// NativeUbo: the per-draw block of the native draw program (352 bytes, std140), as the
// host fills it. The batch matrix is row-major for row vectors (clip = [x y z 1] M); read
// into a column-major mat4 its rows become the columns, so `matrix * v` is exactly v M.
layout(std140, set = 0, binding = 0) uniform NativeUbo {
  mat4 matrix;     // 0: batch matrix (light transform in shadow mode)
  vec4 vec[5];     // 64: viewport scale, viewport offset, three more batch vectors
  vec4 region;     // 144: (offx - margin, offy, 1 / (width + 2 margin), 1 / height)
  vec4 zscale;     // 160: x = 2^-bits of the depth format
  vec4 fogcol;     // 176: FOGCOL as 0..255
  ivec4 tex_fn;    // 192: (TFX + 4 TCC + 8 TME + 16 FGE, ATE + 2 ATST + 16 AFAIL, AREF, ALPHA.C)
  vec4 fix;        // 208: x = ALPHA.FIX
  ivec4 wrap;      // 224: (WMS, WMT, MMAG, 0)
  ivec4 uv_clamp;  // 240: (MINU, MAXU, MINV, MAXV)
  mat4 prev_mvp;   // 256: the previous frame's matrix, same convention as matrix
  vec4 motion;     // 320: (viewport scale x and y times the scale, previous valid, pass)
  vec4 object;     // 336: x = object id / 65535
} u;
