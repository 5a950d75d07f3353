// Test hook of the native capture: its decoded-texture cache keeps, by content, what earlier
// tests of a binary decoded, so a test that counts decodes starts with it empty.
#pragma once

namespace mrvnative::test {

// Forgets every decoded texture, texture version and CLUT snapshot, and this vsync's count
// of new decodes.
void EmptyTextureCache();

}  // namespace mrvnative::test
