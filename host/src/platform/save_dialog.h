#pragma once
// The native save dialog used when an attachment is saved. Qt-free interface;
// linux/save_dialog.cpp implements it. Call ask() on the GUI thread; the
// answer comes later on the GUI thread, without blocking the event loop.
#include <functional>
#include <optional>
#include <string>

#include "core/expected.h"

namespace corvane::platform {

// The chosen path as the file system's bytes, nullopt when the user cancelled, or an error
// when the dialog could not be shown.
using SaveDialogAnswer = Expected<std::optional<std::string>>;

class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // Asks where to save a file, suggesting `suggestedName` (a plain file
    // name). No starting folder, no file-type filter and no title are set; the
    // dialog asks before replacing an existing file.
    virtual void ask(const std::string &suggestedName, std::function<void(SaveDialogAnswer)> done) = 0;
};

}  // namespace corvane::platform
