/*
 * Chooses software Qt Quick rendering when OpenGL is missing or its renderer is a software one,
 * unless a backend was already chosen through the environment; the renderer name, the choice and
 * the time the probe took go to the trace.
 */
#include "compositing.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <memory>
#include <string>

#include "core/rendering.h"
#include "trace.h"

namespace corvane {

namespace {

// The GL_RENDERER of the context the web view would render with, or "" when
// there is no usable OpenGL at all.
std::string openGlRenderer() {
    // Probes the shared context the web view would render with; only when there is none is a
    // temporary one created, which own destroys on return.
    std::unique_ptr<QOpenGLContext> own;
    QOpenGLContext *context = QOpenGLContext::globalShareContext();
    if (!context) {
        own = std::make_unique<QOpenGLContext>();
        if (!own->create()) return {};
        context = own.get();
    }
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    // Any failure to make a context current means no usable OpenGL, reported as an empty name.
    if (!surface.isValid() || !context->makeCurrent(&surface)) return {};
    const auto *text = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
    std::string renderer = text ? text : "";
    context->doneCurrent();
    return renderer;
}

}  // namespace

void chooseCompositing() {
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) return;
    const double started = trace::now();
    const std::string renderer = openGlRenderer();
    // An empty renderer name counts as software, so a machine without OpenGL gets the software
    // backend.
    const bool software = renderer.empty() || isSoftwareRenderer(renderer);
    if (software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    trace::line("OpenGL renderer \"%s\": %s compositing (decided in %.1f ms)", renderer.c_str(),
                software ? "software" : "GPU", trace::now() - started);
}

}  // namespace corvane
