// SkinUbo: the per-draw block of the skinned program (528 bytes, std140, set 0 binding 2),
// as the skinned-draw message fills it; and the lighting both stages share. Matrices are
// row-major for row vectors; read into a column-major mat4, `m * v` is exactly v M.
layout(std140, set = 0, binding = 2) uniform SkinUbo {
  mat4 transform;         // 0: model to camera space (the light transform for shadows)
  vec4 viewport_scale;    // 64: camera space to the GS's screen; w 0: orthographic
  vec4 viewport_offset;   // 80
  vec4 light_dir[3];      // 96: x, y, z components; light i is component i (model space)
  vec4 light_colour[3];   // 144
  vec4 shade[11];         // 192: shade[0] the ambient colour
  vec4 shade_ints;        // 368: (fog start, fog end) in camera-space depth
  ivec4 mode;             // 384: (layout family, variant, per-pixel lighting, flags)
  ivec4 counts;           // 400: w = palette base (vec4 index)
  ivec4 prev;             // 416: x = the previous frame's palette base
  mat4 prev_transform;    // 432: zero without history
  vec4 prev_value;        // 496
  vec4 shade_tail;        // 512
} s;

const int kFlagHistory = 4;
const int kModeLit = 4;

// The lit colour factor of a model-space normal: ambient plus each light's colour by how
// much the surface faces it.
vec3 Lit(vec3 n) {
  vec3 facing = max(vec3(0.0), n.x * s.light_dir[0].xyz + n.y * s.light_dir[1].xyz + n.z * s.light_dir[2].xyz);
  return s.shade[0].rgb + facing.x * s.light_colour[0].rgb + facing.y * s.light_colour[1].rgb +
         facing.z * s.light_colour[2].rgb;
}

// A material colour (0..255, 0x80 = 1.0) lit as the GS would be sent it.
vec3 LitColour(vec3 material, vec3 n) { return clamp(floor(material * Lit(n) + 0.5), 0.0, 255.0); }
