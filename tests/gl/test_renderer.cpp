// The window's GL comes from the driver the run asked Mesa for. A run meant to
// try the tiers on another driver (GALLIUM_DRIVER=softpipe) that silently got
// the default one would pass for the wrong reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/gl_window.h"

namespace {

TEST(Renderer, IsTheDriverTheRunAskedFor) {
  const char* asked = std::getenv("GALLIUM_DRIVER");
  if (asked == nullptr || *asked == '\0') GTEST_SKIP() << "GALLIUM_DRIVER is not set: any driver will do";
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  ASSERT_NE(renderer, nullptr) << "no GL_RENDERER";
  EXPECT_NE(std::string(renderer).find(asked), std::string::npos)
      << "GALLIUM_DRIVER=" << asked << " but the renderer is \"" << renderer << "\"";
}

}  // namespace
