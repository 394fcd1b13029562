// Start at login through an XDG autostart entry in the user's configuration
// directory ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/autostart.h"

namespace corvane::platform {

namespace {

// Writes, removes or checks for one autostart file, whose contents come from autostartEntry with
// the running binary's absolute path and the product name.
class LinuxAutostart : public AutostartService {
public:
    explicit LinuxAutostart(std::string productName) : m_productName(std::move(productName)) {}

    Expected<void> enable() override {
        // Resolved to an absolute path because the entry names the binary that login should start.
        const QString binary = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
        const QByteArray binaryUtf8 = binary.toUtf8();
        auto entry =
            autostartEntry(std::string_view(binaryUtf8.constData(), std::size_t(binaryUtf8.size())), m_productName);
        if (!entry) return entry.error();
        const QString dir = directory();
        // mkpath also succeeds when the directory already exists, so only a real failure to create
        // it is reported.
        if (!QDir().mkpath(dir)) return makeError(ErrorKind::Failed, "cannot create " + dir.toStdString());
        // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
        // write leaves any earlier entry intact.
        QSaveFile file(path());
        if (!file.open(QIODevice::WriteOnly)) {
            return makeError(ErrorKind::Failed,
                             "cannot write " + path().toStdString() + ": " + file.errorString().toStdString());
        }
        file.write(entry->data(), qint64(entry->size()));
        if (!file.commit()) {
            return makeError(ErrorKind::Failed,
                             "cannot write " + path().toStdString() + ": " + file.errorString().toStdString());
        }
        return {};
    }

    Expected<void> disable() override {
        QFile file(path());
        // A missing entry already means disabled, so it counts as success.
        if (!file.exists()) return {};
        if (!file.remove()) {
            return makeError(ErrorKind::Failed,
                             "cannot remove " + path().toStdString() + ": " + file.errorString().toStdString());
        }
        return {};
    }

    // Enabled means only that a regular file sits at the path; its contents are not compared with
    // what enable would write.
    bool isEnabled() const override { return QFileInfo(path()).isFile(); }

private:
    static QString directory() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    }
    static QString path() {
        return directory() + QLatin1Char('/') +
               QString::fromUtf8(kAutostartFileName.data(), qsizetype(kAutostartFileName.size()));
    }

    std::string m_productName;
};

}  // namespace

std::unique_ptr<AutostartService> createLinuxAutostart(const std::string &productName) {
    return std::make_unique<LinuxAutostart>(productName);
}

}  // namespace corvane::platform
