#pragma once
// The toolkit gallery: a layout file that shows every widget, a tween, an
// animator state and a scratch surface, loaded into the app's canvas.
#include <string>

class App;

bool ShowGallery(App& app, const std::string& layoutPath);  // false (logged) when the layout cannot be loaded
// Prints, for every scratch surface under the canvas, a line
//   scratch: <object path> fraction=<f> recount=<f>
// with the kept fraction and a full recount (what the window test checks).
void PrintScratchReport(App& app);
// Prints where each scratch surface sits, in window points, and from then on
// a line whenever its fraction changes:
//   scratch-area: <object path> <x0> <y0> <x1> <y1>
//   scratch-progress: <object path> <fraction>
void AnnounceScratchSurfaces(App& app);
// From now on, a line for each control (button, slider, dropdown, input
// field) that can be pressed (shown, interactable, not faded out, its middle
// neither clipped away nor covered by something drawn above it) once it has stayed in one place for
// BUTTON_SETTLE_FRAMES frames, again whenever it settles somewhere else, and
// one when it can no longer be pressed, in window points:
//   button: <object path>[#<n>] <x0> <y0> <x1> <y1>     (#n: the nth control of that path, from 2)
//   button-gone: <object path>
// so a test that drives the window with real mouse events knows where to press.
inline constexpr int BUTTON_SETTLE_FRAMES = 8;
void AnnounceButtons(App& app);
