#pragma once

namespace corvane {

// The host's entry: registers the platform services, builds the static context
// (exit status 101 when that fails), creates the main window and the tray, and
// runs the event loop until "quit" (exit status 0).
int run(int argc, char **argv);

}  // namespace corvane
