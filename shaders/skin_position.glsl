// A skinned or lit vertex's position: skinned with its bone references from the palette
// (lit scenery has none), moved into camera space by the draw's transform and projected
// with its viewport vectors to the GS's screen, then into the target as the set-0 strips
// are. Shared by the draw and the shadow map's vertex stages (after native_ubo.glsl and
// skin_ubo.glsl).

layout(location = 0) in vec4 a_pos;       // xyz
layout(location = 1) in vec4 a_normal;    // xyz
layout(location = 2) in vec4 a_attr;      // s, t, material RGB as a 24-bit integer, alpha
layout(location = 3) in uvec4 a_bones;    // references (low 10 bits: palette address), weights
layout(location = 4) in vec4 a_weights;   // layout family 0: the weights of references 0-2
layout(location = 5) in vec4 a_prev;      // the previous frame's position

layout(std430, set = 0, binding = 3) readonly buffer Palette { vec4 palette[]; };

// The layout family and whether the viewport is orthographic: read from the block, unless
// the stage that includes this names them first as constants of its pipeline.
#ifndef SKIN_FAMILY
#define SKIN_FAMILY s.mode.x
#endif
#ifndef SKIN_ORTHOGRAPHIC
#define SKIN_ORTHOGRAPHIC (s.viewport_scale.w == 0.0)
#endif

const uint kBoneFirst = 732u;
const int kBoneLast = 226;  // the last palette vector a bone's four rows start at

// A bone's matrix; references outside the palette are clamped into it.
mat4 Bone(int base, uint ref) {
  int i = base + clamp(int(ref & 0x3FFu) - int(kBoneFirst), 0, kBoneLast);
  return mat4(palette[i], palette[i + 1], palette[i + 2], palette[i + 3]);
}

// The references and weights of this vertex by its layout family.
int Refs(out uint refs[3], out float weights[3]) {
  int n = 0;
  int mode = SKIN_FAMILY;
  if (mode == 0) {
    for (int k = 0; k < 3 && (a_bones[k] & 0xFFFFu) != 0u; ++k) {
      refs[n] = a_bones[k];
      weights[n++] = a_weights[k];
    }
  } else if (mode == 1) {
    refs[n] = a_bones.x;
    weights[n++] = 1.0;
  } else if (mode == 2 || mode == 3) {
    refs[n] = a_bones.x;
    weights[n++] = uintBitsToFloat(a_bones.z);
    if ((a_bones.y & 0xFFFFu) != 0u) {
      refs[n] = a_bones.y;
      weights[n++] = uintBitsToFloat(a_bones.w);
    }
  }
  return n;
}

// Position (w 1) and normal in model space, skinned from the palette at base.
void Skin(int base, vec3 p, vec3 normal, out vec4 pos, out vec3 n) {
  if (SKIN_FAMILY == kModeLit) {
    pos = vec4(p, 1.0);
    n = normal;
    return;
  }
  uint refs[3];
  float weights[3];
  int count = Refs(refs, weights);
  pos = vec4(0.0);
  n = vec3(0.0);
  for (int k = 0; k < count; ++k) {
    mat4 m = Bone(base, refs[k]);
    pos += weights[k] * (m * vec4(p, 1.0));
    n += weights[k] * (mat3(m) * normal);
  }
  pos.w = 1.0;
}

// A camera-space point on the GS's screen, multiplied by its clip w: (x, y, Z, 1) w.
vec4 Screen(vec3 c) {
  if (SKIN_ORTHOGRAPHIC) return vec4(c.xy * s.viewport_scale.xy + s.viewport_offset.xy,
                                             c.z * s.viewport_scale.z + s.viewport_offset.z, 1.0);
  return vec4(c.xy * s.viewport_scale.xy + s.viewport_offset.xy * c.z,
              s.viewport_scale.z + s.viewport_offset.z * c.z, c.z);
}

// The target position of a camera-space point whose screen position (times w) is screen.
// As kVert: GS primitive coordinate p lands at scale * (p - offset + 0.5).
vec4 TargetPosition(vec4 screen) {
  float w = screen.w;
  return vec4((screen.xy + (0.5 - u.region.xy) * w) * u.region.zw * 2.0 - w,
              clamp(screen.z * u.zscale.x, 0.0, max(w, 0.0)), w);
}

// A camera-space point as the motion is measured: its screen position less the offset,
// divided by the viewport scale, kept multiplied by its w.
vec4 MotionPoint(vec3 c) { return vec4(c.xy, 0.0, SKIN_ORTHOGRAPHIC ? 1.0 : c.z); }
