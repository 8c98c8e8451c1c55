#pragma once
// What the harness and the tests use of ofStartApp's steps. Not installed;
// the ending itself is frame/ending.h.

#include "frame/app_runner.h"

namespace easel {

// Records `app` as the running application (a run of the ending begins) and
// zeroes its pointer fields, the first steps of ofStartApp; the harness
// attaches applications this way.
void installApp(ofBaseApp* app);

}  // namespace easel
