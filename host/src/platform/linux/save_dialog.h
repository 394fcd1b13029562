#pragma once
// The save dialog on Linux: QFileDialog in save mode, opened window-modal on
// the main window so the event loop keeps running. With CORVANE_TEST_SEAMS=1
// in the environment, CORVANE_TEST_SAVE_CANCEL=1 answers "cancelled" and
// CORVANE_TEST_SAVE_PATH answers that path, without showing anything (test
// runs only).
#include <QPointer>
#include <QWidget>

#include "platform/save_dialog.h"

namespace corvane::platform {

class QtSaveDialog final : public SaveDialog {
public:
    explicit QtSaveDialog(QWidget *parent);
    void ask(const std::string &suggestedName, std::function<void(SaveDialogAnswer)> done) override;

private:
    QPointer<QWidget> m_parent;
};

}  // namespace corvane::platform
