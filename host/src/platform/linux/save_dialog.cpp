/*
 * Asks the user for a path to save to and reports one answer through the callback. The answer is
 * the path as bytes in the filesystem's encoding, an empty optional for a cancel, or an error if
 * the dialog is destroyed before it finishes. With the test environment variables set, the answer
 * comes from the environment on the next turn of the event loop, and no dialog is shown.
 */
#include "platform/linux/save_dialog.h"

#include <QFileDialog>
#include <QTimer>

#include <memory>

namespace corvane::platform {

QtSaveDialog::QtSaveDialog(QWidget *parent) : m_parent(parent) {}

void QtSaveDialog::ask(const std::string &suggestedName, std::function<void(SaveDialogAnswer)> done) {
    // Only the cancel flag or a non-empty path answers here. With neither, the real dialog opens
    // even in a test run.
    if (qEnvironmentVariable("CORVANE_TEST_SEAMS") == QLatin1String("1")) {
        const bool cancel = qEnvironmentVariable("CORVANE_TEST_SAVE_CANCEL") == QLatin1String("1");
        const QString path = qEnvironmentVariable("CORVANE_TEST_SAVE_PATH");
        if (cancel || !path.isEmpty()) {
            // Answer from the event loop, as the real dialog would.
            QTimer::singleShot(0, [done = std::move(done), cancel, path] {
                if (cancel)
                    done(std::optional<std::string>{});
                else {
                    const QByteArray encoded = QFile::encodeName(path);
                    done(std::optional<std::string>{std::string(encoded.constData(), size_t(encoded.size()))});
                }
            });
            return;
        }
    }

    auto *dialog = new QFileDialog(m_parent);
    // The dialog deletes itself when it closes, and that deletion is what fires destroyed for the
    // fallback answer below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(QString::fromStdString(suggestedName));
    // The answer is given once, whichever of the signals comes first.
    auto answer = std::make_shared<std::function<void(SaveDialogAnswer)>>(std::move(done));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
        // The shared callback is moved out and cleared before use. Whichever of finished and
        // destroyed runs second then finds it empty and does nothing.
        if (!*answer) return;
        auto reply = std::move(*answer);
        *answer = nullptr;
        const QStringList files = dialog->selectedFiles();
        // A rejected dialog, or an accepted one with no usable selection, counts as a cancel, not
        // an error.
        if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) {
            reply(std::optional<std::string>{});
            return;
        }
        const QByteArray encoded = QFile::encodeName(files.first());
        reply(std::optional<std::string>{std::string(encoded.constData(), size_t(encoded.size()))});
    });
    QObject::connect(dialog, &QObject::destroyed, [answer] {
        if (!*answer) return;
        auto reply = std::move(*answer);
        *answer = nullptr;
        reply(makeError(ErrorKind::Failed, "the save dialog closed without an answer"));
    });
    // open() shows the dialog window-modal and returns at once; the answer comes later through the
    // signals.
    dialog->open();
}

}  // namespace corvane::platform
