#pragma once
// Recognising an OpenGL implementation that only emulates a GPU on the CPU.
// Display-free.
#include <string_view>

namespace corvane {

// True for the GL_RENDERER string of a software rasterizer (Mesa's llvmpipe,
// softpipe and swrast, and the like); false for a hardware driver or an empty
// string.
bool isSoftwareRenderer(std::string_view renderer);

}  // namespace corvane
