#pragma once
// X11 focus repair: see MainWindow::retryActivation.
class QWindow;

namespace corvane {

// When the X input focus is already on `window` but Qt never registered the
// activation (it can miss the focus event while it still counts the window as
// minimized), moves the X focus away and back so that Qt sees a fresh focus-in.
// Returns false (and does nothing) elsewhere, including on other platforms.
bool redeliverX11Focus(QWindow *window);

}  // namespace corvane
