#pragma once
// The window shell's own operations the page may call (window controls and
// queries, application information, events, the web view), registered on the
// bridge's router. They run on the GUI thread.
#include "core/settings.h"

namespace corvane {

class HostBridge;
class MainWindow;

void registerShellOperations(HostBridge &bridge, MainWindow &window, const AppIdentity &identity);

}  // namespace corvane
