#pragma once

namespace corvane {

// Picks how the web view's frames reach the screen. Call once the QApplication
// exists and before any web view does. Where OpenGL is only a software
// rasterizer (a virtual display, a machine without a GPU driver), every frame
// composited through it costs the GUI thread a software GL render and a full
// window upload, which stalls the bridge and the asset scheme behind it; there
// the engine composites in software and the window draws with Qt's raster
// engine instead. A scene-graph backend chosen in the environment
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is left as it is.
void chooseCompositing();

}  // namespace corvane
