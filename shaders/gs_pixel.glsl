// The GS's pixel pipeline for a native draw, in its integer units (0..255, alpha 0x80 =
// 1.0): texture fetch with the CLAMP wrap modes and MMAG filter, the texture function, fog,
// the alpha test; then the blend coefficient as output alpha, the motion and the object id.
// Shared by the fragment stages of the set-0 and the skinned draws (after native_ubo.glsl).

layout(set = 0, binding = 1) uniform sampler2D u_tex;

layout(location = 0) out vec4 o_colour;
layout(location = 1) out vec2 o_motion;
layout(location = 2) out float o_id;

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

// The pixel of a vertex colour (0..255), texture coordinates and fog coefficient (1 no
// fog), moved from prev to cur (each multiplied by its w) since the previous frame.
void GsPixel(vec4 colour, vec2 uv, float fog, vec4 cur, vec4 prev) {
  int fn = u.tex_fn.x;
  vec4 v = floor(colour + 0.001);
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
  if ((fn & 16) != 0) {
    float f = clamp(floor(fog * 255.0 + 0.001), 0.0, 255.0);
    c.rgb = floor((f * c.rgb + (255.0 - f) * u.fogcol.rgb) / 256.0);
  }
  // A failing pixel that writes nothing is dropped; the other fail modes keep the pixel, as
  // one draw cannot write its colour without its depth or the reverse.
  int test = u.tex_fn.y;
  if ((test & 1) != 0 && !AlphaPasses(c.a)) {
    int afail = (test >> 4) & 3;
    if (afail == 0 || afail == 2) discard;
  }
  float coefficient = u.tex_fn.w == 2 ? u.fix.x : c.a;
  o_colour = vec4(c.rgb / 255.0, coefficient / 128.0);
  o_motion = cur.w > 0.0 && prev.w > 0.0 ? (cur.xy / cur.w - prev.xy / prev.w) * u.motion.xy : vec2(0.0);
  o_id = u.object.x;
}
