// The motion-vector view (debug.mv_view); the resolve and the dumps are mrvskin's
// ResolveMv and ShotMv.
#pragma once

namespace mrvskin {

// Reads debug.mv_view: a non-zero value shows the motion vectors in place of the picture,
// a value above 1 is the gain (pixels of motion at full brightness per unit of scale).
// Returns whether the view is on.
bool ReadMvView();
bool MvView();
float MvViewGain();

}  // namespace mrvskin
