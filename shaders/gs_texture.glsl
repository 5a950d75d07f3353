// The first steps of the GS's pixel pipeline for a native draw, in its integer units
// (0..255, alpha 0x80 = 1.0): texture fetch with the CLAMP wrap modes and MMAG filter, the
// texture function and the alpha test. Shared by the draw stages and the shadow map's alpha
// test (after native_ubo.glsl).

layout(set = 0, binding = 1) uniform sampler2D u_tex;

int WrapCoord(int c, int size, int mode, int lo, int hi) {
  if (mode == 0) c &= size - 1;                  // repeat
  else if (mode == 1) c = clamp(c, 0, size - 1);  // clamp
  else if (mode == 2) c = clamp(c, lo, hi);       // region clamp
  else c = (c & lo) | hi;                         // region repeat: MINU is the mask, MAXU the fix
  return clamp(c, 0, size - 1);
}

vec4 Texel(ivec2 c, ivec2 size) {
  ivec2 w = ivec2(WrapCoord(c.x, size.x, u.wrap.x, u.uv_clamp.x, u.uv_clamp.y),
                  WrapCoord(c.y, size.y, u.wrap.y, u.uv_clamp.z, u.uv_clamp.w));
  return floor(texelFetch(u_tex, w, 0) * 255.0 + 0.5);
}

vec4 Sample(vec2 uv) {
  ivec2 size = textureSize(u_tex, 0);
  vec2 t = uv * vec2(size);
  if (u.wrap.z == 0) return Texel(ivec2(floor(t)), size);
  vec2 b = t - 0.5;
  ivec2 i = ivec2(floor(b));
  vec2 f = b - floor(b);
  vec4 top = mix(Texel(i, size), Texel(i + ivec2(1, 0), size), f.x);
  vec4 bottom = mix(Texel(i + ivec2(0, 1), size), Texel(i + ivec2(1, 1), size), f.x);
  return floor(mix(top, bottom, f.y));
}

bool AlphaPasses(float a) {
  int ref = u.tex_fn.z;
  int ia = int(a);
  switch ((u.tex_fn.y >> 1) & 7) {
    case 0: return false;
    case 1: return true;
    case 2: return ia < ref;
    case 3: return ia <= ref;
    case 4: return ia == ref;
    case 5: return ia >= ref;
    case 6: return ia > ref;
    default: return ia != ref;
  }
}

// A vertex colour (0..255) through the texture function, when the draw is textured.
vec4 TexturedColour(vec4 v, vec2 uv) {
  int fn = u.tex_fn.x;
  vec4 c = v;
  if ((fn & 8) != 0) {
    vec4 t = Sample(uv);
    bool tcc = (fn & 4) != 0;
    switch (fn & 3) {
      case 0:  // modulate
        c.rgb = floor(t.rgb * v.rgb / 128.0);
        c.a = tcc ? floor(t.a * v.a / 128.0) : v.a;
        break;
      case 1:  // decal
        c.rgb = t.rgb;
        c.a = tcc ? t.a : v.a;
        break;
      default:  // highlight, highlight 2
        c.rgb = floor(t.rgb * v.rgb / 128.0) + v.a;
        c.a = tcc ? ((fn & 3) == 2 ? t.a + v.a : t.a) : v.a;
        break;
    }
    c = min(c, vec4(255.0));
  }
  return c;
}

// The alpha test drops the pixel where it fails and writes nothing; the other fail modes
// keep it, as one draw cannot write its colour without its depth or the reverse.
bool AlphaDrops(float a) {
  int test = u.tex_fn.y;
  if ((test & 1) == 0 || AlphaPasses(a)) return false;
  int afail = (test >> 4) & 3;
  return afail == 0 || afail == 2;
}
