#pragma once
// The three transfer commands of the bridge: upload_presigned_post,
// download_attachment_to_path and open_external_url. The network runs on the
// GUI thread's event loop (QNetworkAccessManager is asynchronous); the save
// dialog is asynchronous; writing the file and starting the browser run on the
// global thread pool. Commands keep no state between calls.
#include <memory>

#include "core/bridge_router.h"
#include "platform/browser_launcher.h"
#include "platform/save_dialog.h"

class QObject;

namespace corvane {

// Registers the handlers. `context` owns the asynchronous work (it must live
// on the GUI thread); work that finishes after it is gone answers nothing.
void registerTransferCommands(BridgeRouter &router, QObject *context, std::shared_ptr<platform::SaveDialog> saveDialog,
                              std::shared_ptr<platform::BrowserLauncher> browser);

}  // namespace corvane
