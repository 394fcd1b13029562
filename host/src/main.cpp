#include "app.h"
#include "build_settings.h"
#include "platform/app_installer.h"

int main(int argc, char **argv) {
    const int status = corvane::run(
        argc, argv, {corvane::generated::kIdentity, corvane::generated::kProfiles, corvane::generated::kActiveProfile});
    // An installed update restarts the application once everything is shut down.
    corvane::platform::execPendingRestart();
    return status;
}
