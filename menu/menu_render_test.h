// Test hook of the menu renderer: drops every texture and the device, so that a test can
// destroy its device afterwards and the next test start clean.
#pragma once

namespace mrvmenu::test {

void RenderReset();

}  // namespace mrvmenu::test
