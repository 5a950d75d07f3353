// What the shadow pass and its tile search share: the pass's block, the boxes of map texels
// the characters reach, the map point of a pixel for the test that skips it, and the tiles.
layout(std140, set = 0, binding = 3) uniform ShadowUbo {
  mat4 camera_inverse;  // row vectors, like every game matrix: m * v is v M
  mat4 light;
  vec4 cam0;            // (focal x, focal y, near, 0)
  vec4 cam1;
  vec2 offset;          // (offx - margin, offy)
  float zinv;           // 1 / zscale
  float strength;       // 0..1
  int width;            // 1x, with the margins
  int height;
  int scale;
  int map_size;
  float bias;
  int characters;
  vec4 up;              // (0, the light's vertical sign, 0, 0)
  vec4 chars[32];       // (x, y, z, radius)
} b;
// The boxes of map texels the characters reach, as skin_shadow.vert leaves them. Read from
// the storage buffer it wrote, not as a uniform block: lavapipe would compile both shaders
// again each vsync for the loops over the boxes whose count a block alone decides.
layout(std430, set = 0, binding = 5) readonly buffer Bounds {
  uvec4 box_count;
  uvec4 boxes[];
};
const float kBoundsBias = 2097152.0;
// The map point of a pixel's surface for the test that skips it: (texel x, texel y,
// receiver depth) = (x ex + y ey + e0) / composite depth + k, the camera, the light and
// the map's scale folded into four vectors on the host; then the tile grid of the pass
// (tiles of 8 x 8 pixels per row, rows of tiles, 1 to list every tile).
layout(push_constant) uniform SkipPlanes {
  vec4 ex, ey, e0, k;
  ivec4 grid;
} p;

// The tiles that hold a pixel the shadows may reach: the indirect dispatch's group counts,
// then the tiles listed (x | y << 16).
layout(std430, set = 0, binding = 6) buffer Tiles {
  uvec4 dispatch_groups;
  uint tile_words[];
};
const int kTile = 8;
