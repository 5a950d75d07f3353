// Test hook of the effect replay: the module keeps its state for the process, so each test
// of a binary starts from here as a fresh process would.
#pragma once

namespace mrvfx::test {

// Back to the state at program start: the ownership GS and its thread stopped and gone, the
// walker, the records and the trace emptied; the next Init reads the settings again. The
// replay program stays, with the device it was made on.
void Reset();

}  // namespace mrvfx::test
