#version 450
// Red and green from specialization constants 0 and 2 (defaults 255 and 0).
layout(constant_id = 0) const int kRed = 255;
layout(constant_id = 2) const int kGreen = 0;
layout(location = 0) in vec4 v_colour;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = vec4(float(kRed) / 255.0, float(kGreen) / 255.0, 0.0, 1.0); }
