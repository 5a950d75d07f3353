// Colour to linear light and back (x^2.2 and x^(1/2.2)) through a polynomial of the
// mantissa's logarithm and one of the fraction's power of two, to within about 1e-5 of the
// value: pow on a CPU driver also guards cases these never meet (negative, infinite, not
// a number) and costs about three times more.

// log2(x) for x >= 0 (0 gives -127).
vec3 Log2(vec3 x) {
  ivec3 bits = floatBitsToInt(x);
  vec3 t = intBitsToFloat((bits & 0x007FFFFF) | 0x3F800000) - 1.0;
  vec3 p = t * (1.44196578 + t * (-0.70966486 + t * (0.41760326 + t * (-0.19628006 + t * 0.04639025))));
  return vec3((bits >> 23) - 127) + p;
}

// 2^y for y >= -126.
vec3 Exp2(vec3 y) {
  vec3 n = floor(y);
  vec3 f = y - n;
  vec3 p = 1.0000026 + f * (0.69300373 + f * (0.241443 + f * (0.05201139 + f * 0.01353408)));
  return intBitsToFloat(floatBitsToInt(p) + (ivec3(n) << 23));
}

vec3 Linear(vec3 c) { return Exp2(max(2.2 * Log2(max(c, vec3(0.0))), vec3(-126.0))); }

vec3 Gamma(vec3 c) { return Exp2(Log2(clamp(c, 0.0, 1.0)) * (1.0 / 2.2)); }
