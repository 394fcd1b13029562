// Single instance and deep links over the session bus: the first instance owns
// the application's identifier as a bus name and exports Activate(as); a later
// launch calls it with its arguments and ends.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <cstdio>
#include <vector>

#include "platform/deep_links.h"
#include "platform/linux/services_linux.h"

namespace corvane::platform {

namespace {

const QString kObjectPath = QStringLiteral("/Instance");
const QString kInterface = QStringLiteral("com.vemo.corvane.Instance");

// Exported on the session bus at /Instance. Only the scriptable Activate slot is visible, and it
// forwards the launch arguments to whatever onActivate holds.
class InstanceObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vemo.corvane.Instance")
public:
    std::function<void(const QStringList &)> onActivate;

public slots:
    Q_SCRIPTABLE void Activate(const QStringList &arguments) {
        if (onActivate) onActivate(arguments);
    }
};

class LinuxDeepLinks : public DeepLinkService {
public:
    LinuxDeepLinks(std::span<const std::string> argv, const QString &busName)
        : m_current(deepLinksFromArguments(argv)) {
        auto bus = QDBusConnection::sessionBus();
        // Without a session bus the instance stays primary, since no other instance can be
        // detected.
        if (!bus.isConnected()) {
            std::fprintf(stderr, "corvane deep links: no session bus; later launches cannot reach this one\n");
            return;
        }
        m_object.onActivate = [this](const QStringList &arguments) { activated(arguments); };
        // Exported before the name is claimed, so a launch that sees the name owned can call
        // Activate at once.
        bus.registerObject(kObjectPath, &m_object, QDBusConnection::ExportScriptableSlots);
        // Without queueing or replacement, the claim either succeeds now or fails, instead of
        // waiting for the owner to leave.
        const auto reply = bus.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) return;
        bus.unregisterObject(kObjectPath);

        // Another instance owns the name: hand it this launch's arguments.
        m_primary = false;
        QStringList arguments;
        for (const auto &a : argv) arguments << QString::fromStdString(a);
        auto call = QDBusMessage::createMethodCall(busName, kObjectPath, kInterface, QStringLiteral("Activate"));
        call << arguments;
        // Blocks for up to 10000 ms waiting for the owner; any error reply is kept in
        // m_handOffError for the caller, including one reporting no answer.
        const QDBusMessage answer = bus.call(call, QDBus::Block, 10000);
        if (answer.type() == QDBusMessage::ErrorMessage) {
            m_handOffError = "the running instance did not answer: " + answer.errorMessage().toStdString();
        }
    }

    bool isPrimary() const override { return m_primary; }
    const std::string &handOffError() const { return m_handOffError; }

    // Marks the startup URLs as read; from then on, once handlers are set, new URLs go to onUrls
    // instead of being appended here.
    std::vector<std::string> current() override {
        m_currentRead = true;
        return m_current;
    }

    void setHandlers(std::function<void(const std::vector<std::string> &)> onUrls,
                     std::function<void()> onShowWindow) override {
        m_onUrls = std::move(onUrls);
        m_onShow = std::move(onShowWindow);
    }

private:
    // Example: a second launch with two URLs, arriving before the page called current(), appends
    // both to m_current; the same launch after current() and setHandlers goes straight to onUrls.
    // The show request is separate and is dropped if no show handler is set yet.
    void activated(const QStringList &arguments) {
        std::vector<std::string> argv;
        argv.reserve(std::size_t(arguments.size()));
        for (const auto &a : arguments) argv.push_back(a.toStdString());
        const SecondLaunch launch = describeSecondLaunch(argv);
        if (!launch.urls.empty()) {
            // Until the page has read the current URLs, later ones join them, so
            // nothing is lost while the page is still loading.
            if (!m_currentRead || !m_onUrls)
                m_current.insert(m_current.end(), launch.urls.begin(), launch.urls.end());
            else
                m_onUrls(launch.urls);
        }
        if (launch.showWindow && m_onShow) m_onShow();
    }

    // Registered on the bus by its address, so it must live as long as this service.
    InstanceObject m_object;
    std::vector<std::string> m_current;
    bool m_currentRead = false;
    bool m_primary = true;
    std::string m_handOffError;
    std::function<void(const std::vector<std::string> &)> m_onUrls;
    std::function<void()> m_onShow;
};

}  // namespace

std::unique_ptr<DeepLinkService> createLinuxDeepLinks(std::span<const std::string> argv, const std::string &busName,
                                                      std::string &handOffError) {
    auto service = std::make_unique<LinuxDeepLinks>(argv, QString::fromStdString(busName));
    // Copied to the caller's string; it is empty when this launch became primary or the hand-off
    // succeeded.
    handOffError = service->handOffError();
    return service;
}

}  // namespace corvane::platform

#include "deep_links_linux.moc"
