/*
 * Replaces the installed application folder with an update archive and restarts into the new
 * version. LinuxAppInstaller records the running executable's path and arguments. restart stores
 * them in a process-wide pending request, gives up the single-instance bus name and asks the event
 * loop to exit. After that, execPendingRestart replaces the process with the same path and
 * arguments.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMetaObject>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/app_folder.h"
#include "core/update_manifest.h"
#include "platform/app_installer.h"

namespace corvane::platform {

namespace {

struct RestartRequest {
    std::string executable;
    std::vector<std::string> arguments;  // without the program name
};

// A function-local static, so restart and execPendingRestart share one request; it stays empty
// unless restart ran.
std::optional<RestartRequest> &pendingRestart() {
    static std::optional<RestartRequest> request;
    return request;
}

class LinuxAppInstaller : public AppInstaller {
public:
    // The executable comes from Qt's application path rather than argv[0]; argv[0] is dropped and
    // the rest is kept for the restart.
    LinuxAppInstaller(std::span<const std::string> argv, std::string identifier)
        : m_identifier(std::move(identifier)),
          m_executable(QCoreApplication::applicationFilePath().toStdString()),
          m_arguments(argv.size() > 1 ? std::vector<std::string>(argv.begin() + 1, argv.end())
                                      : std::vector<std::string>()) {}

    std::string_view platformKey() const override { return kUpdatePlatformKey; }

    Expected<void> checkReplaceable() override {
        auto folder = installedAppFolder(m_executable, m_identifier);
        if (!folder) return folder.error();
        return {};
    }

    Expected<void> install(std::span<const std::uint8_t> archive, std::string_view version) override {
        auto folder = installedAppFolder(m_executable, m_identifier);
        if (!folder) return folder.error();
        return replaceAppFolder(*folder, archive, m_identifier, version);
    }

    void restart() override {
        // The executable's path now holds the new version.
        pendingRestart() = RestartRequest{m_executable, m_arguments};
        // Give up the single-instance name first, so the new process owns it.
        if (auto bus = QDBusConnection::sessionBus(); bus.isConnected())
            bus.interface()->unregisterService(QString::fromStdString(m_identifier));
        // Queued, so restart returns to its caller before the loop exits.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }

private:
    std::string m_identifier;
    std::string m_executable;
    std::vector<std::string> m_arguments;
};

}  // namespace

std::unique_ptr<AppInstaller> createLinuxAppInstaller(std::span<const std::string> argv,
                                                      const std::string &identifier) {
    return std::make_unique<LinuxAppInstaller>(argv, identifier);
}

void execPendingRestart() {
    // auto makes a copy, whose strings supply the mutable char pointers execv needs and stay alive
    // through the call.
    auto request = pendingRestart();
    if (!request) return;
    std::vector<char *> argv;
    argv.push_back(request->executable.data());
    for (auto &a : request->arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(request->executable.c_str(), argv.data());
    // execv returns only on failure, so reaching this line means the old process keeps running.
    std::fprintf(stderr, "corvane updater: the updated application could not be started: %s\n", std::strerror(errno));
}

}  // namespace corvane::platform
