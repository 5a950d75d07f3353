// What the set-0 and skinned vertex stages hand their pixels (locations 0-4). The GS
// interpolates colour and fog linearly on the screen; they cross the rasterizer multiplied
// by the clip w and each pixel divides them by the interpolated w (v_cur.w). That is the
// noperspective interpolation, but unlike the qualifier it survives the clipping of
// triangles that reach behind the camera (lavapipe's clipper gave such noperspective
// values NaN, drawn as the fog colour). Define NATIVE_VERTEX_STAGE before including it in a
// vertex stage.
#ifdef NATIVE_VERTEX_STAGE
#define NATIVE_VARYING out
#else
#define NATIVE_VARYING in
#endif
layout(location = 0) NATIVE_VARYING vec4 v_colour;  // colour (0..255, alpha 0x80 = 1.0) times w
layout(location = 1) NATIVE_VARYING vec2 v_uv;      // texture coordinates (with the GS's Q)
layout(location = 2) NATIVE_VARYING float v_fog;    // fog coefficient (1 no fog) times w
layout(location = 3) NATIVE_VARYING vec4 v_cur;     // the motion's position now; w the clip w
layout(location = 4) NATIVE_VARYING vec4 v_prev;    // ... and a frame earlier
#undef NATIVE_VARYING

#ifdef NATIVE_VERTEX_STAGE
// Colour and fog of a vertex whose clip w is w.
void ScreenLinear(vec4 colour, float fog, float w) {
  v_colour = colour * w;
  v_fog = fog * w;
}
#else
vec4 ScreenColour() { return v_colour / v_cur.w; }
float ScreenFog() { return v_fog / v_cur.w; }
#endif
