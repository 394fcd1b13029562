/*
 * Checks isSoftwareRenderer against sample renderer strings. CPU rasterizer names must be flagged,
 * while GPU driver strings must not be, even when they mention LLVM or Mesa, and an empty string
 * counts as not software.
 */
#include <gtest/gtest.h>

#include "core/rendering.h"

namespace corvane {
namespace {

TEST(Rendering, TellsSoftwareRasterizersFromGpuDrivers) {
    struct Case {
        const char *renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"Software Rasterizer", true},
        {"Apple Software Renderer", true},
        {"GDI Generic", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
        {"Mesa Intel(R) Xe Graphics (TGL GT2)", false},
        {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(isSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace corvane
