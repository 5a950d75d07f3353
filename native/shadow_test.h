// Test hook of the shadow pass: it visits only the tiles its search lists; a test compares
// that with the pass over every tile, which must give the same picture.
#pragma once

namespace mrvnative::test {

// Whether the shadow pass visits every tile of the composite (false: the tiles it lists).
void ShadowEveryTile(bool every);

}  // namespace mrvnative::test
