// The UI art is not built yet: texture sets and images are dropped.
#include "ui/mrvui.h"

namespace mrvui {

void ArtInit(ParallelGS::GSInterface*) {}
void ArtTexset(uint32_t, uint32_t, const void*, uint32_t) {}
void ArtImageSet(uint32_t, uint32_t, uint32_t, const void*, uint32_t) {}

}  // namespace mrvui
