#pragma once
// The one question the drawing module asks the window module. Not installed.

namespace easel::glut {

// Drawing done now will be cleared by the next display pass before it is
// ever shown: no pass is drawing (the application's draw, a drawEvent
// listener) and the sketch has not ended, and either auto-clear is on (the
// pass clears the buffer drawn into) or, with it off, the next pass is one
// of those the kit clears (the first three, and three after a reshape).
// Setup, update and the input handlers draw there. Drawing in the sketch's
// exit is not: no pass comes after it.
bool nextPassClearsDrawing();

}  // namespace easel::glut
