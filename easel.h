#pragma once
// Everything an application needs from the kit.

#include "frame/language.h"

#include "frame/app_runner.h"
#include "frame/events.h"
#include "frame/glut_window.h"
#include "frame/keys.h"
#include "frame/point.h"
#include "frame/services.h"
#include "graphics/drawing_state.h"
#include "graphics/rectangle.h"
#include "graphics/style_records.h"
