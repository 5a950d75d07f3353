// Gamepads in the menu: every connected pad drives the menu and the setup screen, and
// button combinations open and close the menu. Once per menu frame.
#pragma once

namespace mrvmenu {

// Reads all pads (OR-ed) and: tells the rebuilt UI whether a pad is in use and hides its
// mouse pointer when a button is pressed with the menu closed; opens or closes the menu
// with Back + Start or Guide (Back alone opens it from the game menu's settings entry);
// answers a gamepad binding capture; and while the menu or the setup screen shows, sends
// the changes of the navigation buttons and of the left stick (as the d-pad) as menu keys.
void PadFrame();

}  // namespace mrvmenu

namespace mrvmenu::test {

// Forgets the buttons and stick direction seen so far.
void PadReset();

}  // namespace mrvmenu::test
