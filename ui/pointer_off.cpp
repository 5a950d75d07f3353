// The mouse pointer is not built yet: its record is not bound.
#include "ui/mrvui.h"

namespace mrvui {

void PointerInit(void*) {}

}  // namespace mrvui
