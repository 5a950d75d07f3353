#include "ui/ui_fonts.h"

namespace mrvui {

ImFont* g_ui_font[4] = {};

}  // namespace mrvui
