/*
 * Starts the desktop host: builds the static application context, then prepares the engine's
 * environment, the asset scheme and shared OpenGL contexts before the QApplication exists. It
 * registers the platform services, ending early when another instance takes over, and builds a
 * Host that owns the profile, page, bridge, main window and tray. Host wires the bridge's router
 * to tray state, host texts, media capture, transfers and updates, and forwards window resize and
 * focus changes to the page as events. run() shows the window, sets up the tray, hides the window
 * for a hidden start when a tray exists, and runs the event loop.
 */
#include "app.h"

#include <QApplication>
#include <QIcon>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "asset_scheme.h"
#include "bridge.h"
#include "compositing.h"
#include "core/args.h"
#include "core/host_texts.h"
#include "core/static_context.h"
#include "main_window.h"
#include "platform/app_installer.h"
#include "platform/linux/browser_launcher.h"
#include "platform/linux/save_dialog.h"
#include "platform/linux/services_linux.h"
#include "platform/services.h"
#include "trace.h"
#include "transfers/transfer_commands.h"
#include "tray.h"
#include "updates/update_commands.h"
#include "web_page.h"
#include "window_operations.h"

namespace corvane {

namespace {

// Converts a UTF-8 view that need not be NUL-terminated, using its explicit length.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Three bundled images; the 256 px entry comes from the @2x file for high-density displays.
QIcon applicationIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/icon-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/icon-128.png"), QSize(128, 128));
    icon.addFile(QStringLiteral(":/icons/icon-128@2x.png"), QSize(256, 256));
    return icon;
}

// Everything the running host owns, torn down in a safe order: the window and
// its web view, then the page, then the profile the page belongs to.
class Host {
public:
    // Order matters: the scheme handler is installed on the profile before the page exists, the
    // bridge installs its channel and script before anything loads, and the page load comes last
    // so every command handler is registered before the page can call the bridge.
    Host(const StaticContext &context, const QIcon &icon, platform::PlatformServices &services)
        : m_credentials(platform::createLinuxCredentialStore(std::string(context.identity.identifier))),
          m_profile(std::make_unique<QWebEngineProfile>(QStringLiteral("corvane"))),
          m_schemeHandler(context) {
        m_profile->installUrlSchemeHandler(QByteArray(kAssetScheme.data(), qsizetype(kAssetScheme.size())),
                                           &m_schemeHandler);
        m_page = std::make_unique<AppPage>(m_profile.get());
        m_bridge = std::make_unique<HostBridge>(m_page.get());
        m_bridge->install();
        m_window = std::make_unique<MainWindow>(m_page.get());
        m_window->setWindowIcon(icon);
        m_tray = std::make_unique<Tray>(m_window.get(), m_bridge.get(), icon);

        registerShellOperations(*m_bridge, *m_window, context.identity);
        // Platform operations also get the credential store, created for the identity's
        // identifier.
        platform::registerPlatformOperations(*m_bridge, *m_window, services, *m_credentials);
        auto &router = m_bridge->router();
        // A tray failure goes back to the page as the call's error; success answers JSON null,
        // like the other handlers here.
        router.onSync<SyncTrayMenuState>([this](const SyncTrayMenuState &cmd) -> Expected<nlohmann::json> {
            if (auto result = m_tray->syncMenuState(cmd.isAuthenticated, cmd.presencePreference); !result)
                return result.error();
            return nlohmann::json(nullptr);
        });
        router.onSync<SetHostTexts>([this](const SetHostTexts &cmd) -> Expected<nlohmann::json> {
            // Texts go into the shared store first so that applyTexts makes the tray read the new
            // language.
            HostTexts::shared().apply(cmd.language, cmd.texts);
            m_tray->applyTexts();
            return nlohmann::json(nullptr);
        });
        router.onSync<MediaAllowCapture>(
            [page = m_page.get()](const MediaAllowCapture &cmd) -> Expected<nlohmann::json> {
                // Any kind other than "display" is treated as a camera request, so "audio" or an
                // empty kind maps to Camera.
                page->allowCapture(cmd.kind == "display" ? AppPage::Capture::Display : AppPage::Capture::Camera);
                return nlohmann::json(nullptr);
            });
        // Transfers get a save dialog parented to the main window and a browser launcher, held
        // through shared pointers.
        registerTransferCommands(router, m_bridge.get(), std::make_shared<platform::QtSaveDialog>(m_window.get()),
                                 std::make_shared<platform::XdgBrowserLauncher>());
        // The updater gets the profile's endpoint and public key plus the running version, its
        // installer from the registered services, and a callback that forwards its events through
        // the bridge.
        registerUpdateCommands(
            router, m_bridge.get(),
            UpdaterSettings{std::string(context.profile.updateEndpoint), std::string(context.profile.updatePublicKey),
                            std::string(context.identity.version)},
            static_cast<platform::AppInstaller *>(services.find(platform::ServiceKind::Updater)),
            [bridge = m_bridge.get()](const std::string &name, const std::string &payload) {
                bridge->emitEvent(QString::fromStdString(name), QString::fromStdString(payload));
            });
        // Sizes are reported in device pixels: a 1280 by 800 window at scale 1.5 is sent as 1920
        // by 1200; the bridge is the context object, so the connection ends with the bridge.
        QObject::connect(m_window.get(), &MainWindow::resized, m_bridge.get(), [this](QSize size, bool maximized) {
            const double scale = m_window->devicePixelRatioF();
            const nlohmann::json payload{{"width", qRound(size.width() * scale)},
                                         {"height", qRound(size.height() * scale)},
                                         {"maximized", maximized}};
            m_bridge->emitEvent(QStringLiteral("window://resized"), QString::fromStdString(payload.dump()));
        });

        // The payload is the JSON text true or false.
        QObject::connect(m_window.get(), &MainWindow::focusChanged, m_bridge.get(), [this](bool focused) {
            m_bridge->emitEvent(QStringLiteral("window://focus-changed"),
                                focused ? QStringLiteral("true") : QStringLiteral("false"));
        });

        // The root of the application origin, served by the asset scheme handler installed above.
        m_page->load(QUrl(qs(kAppOrigin) + QStringLiteral("/")));
    }

    // Explicit teardown from the tray down to the profile: the tray was built on the window and
    // bridge, and the page must go before its profile; the scheme handler and credential store,
    // declared earlier, are destroyed after them.
    ~Host() {
        m_tray.reset();
        m_window.reset();
        m_bridge.reset();
        m_page.reset();
        m_profile.reset();
    }

    MainWindow &window() { return *m_window; }
    Tray &tray() { return *m_tray; }

private:
    std::unique_ptr<platform::CredentialStore> m_credentials;
    std::unique_ptr<QWebEngineProfile> m_profile;
    AssetSchemeHandler m_schemeHandler;
    std::unique_ptr<AppPage> m_page;
    std::unique_ptr<HostBridge> m_bridge;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<Tray> m_tray;
};

// The engine slows the timers of a page whose window is hidden (wake-ups aligned to whole
// seconds at once, one a minute after five minutes) and lowers its renderer's priority. The
// page keeps working from the tray: its hub ping, keep-alive and idle watch must stay on time.
// Flags already in the environment are kept.
void keepHiddenPageTimersOnTime() {
    // Flags are compared as whole space-separated words, so nothing is added twice; an empty
    // variable ends up as the two flags joined by one space.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QByteArray &flag : {QByteArrayLiteral("--disable-background-timer-throttling"),
                                   QByteArrayLiteral("--disable-renderer-backgrounding")}) {
        if (flags.split(' ').contains(flag)) continue;
        if (!flags.isEmpty()) flags += ' ';
        flags += flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

}  // namespace

int run(int argc, char **argv, const HostBuildSettings &settings) {
    trace::start();
    const std::vector<std::string> args(argv, argv + argc);

    // The static application context: identity, settings, asset table, policy.
    auto context =
        buildStaticContext(settings.identity, settings.profiles, settings.activeProfile, generated::bundledAssets());
    if (!context) {
        std::fprintf(stderr, "corvane: cannot build the application context: %s\n", context.error().message.c_str());
        // Failure to build the context exits with 101, apart from the status 1 of later failures.
        return 101;
    }

    // The engine's sandbox cannot run as root; elsewhere it stays on.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        // An existing value of the variable is left as it is.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    keepHiddenPageTimersOnTime();
    // The scheme registration and the shared OpenGL contexts attribute both have to be in place
    // before the QApplication is constructed.
    registerAssetScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QApplication app(argc, argv);
    trace::line("application object ready");
    trace::watchEventLoop();
    // Runs once the application object exists, since probing OpenGL needs it, and before any
    // window is created.
    chooseCompositing();
    QApplication::setApplicationName(qs(context->identity.productName));
    QApplication::setApplicationVersion(qs(context->identity.version));
    QApplication::setDesktopFileName(qs(context->identity.identifier));
    // Hiding the only window must not end the program; only "quit" does.
    QApplication::setQuitOnLastWindowClosed(false);
    const QIcon icon = applicationIcon();
    QApplication::setWindowIcon(icon);

    // Platform services, in their fixed order, before any window exists. A
    // launch while another instance runs hands its arguments over and ends.
    platform::PlatformServices services;
    auto registered = platform::registerLinuxPlatformServices(
        services, args, {std::string(context->identity.identifier), std::string(context->identity.productName)});
    if (!registered) {
        std::fprintf(stderr, "corvane: cannot register the platform services: %s\n",
                     registered.error().message.c_str());
        return 1;
    }
    // A false result means another instance took the arguments: exit 0 without building any
    // window.
    if (!*registered) return 0;
    trace::line("platform services registered");

    Host host(*context, icon, services);
    trace::line("web view created, page loading");
    host.window().show();
    host.window().activateWindow();
    trace::line("window shown");

    // Set-up step: the tray, then a hidden start.
    if (auto tray = host.tray().setup(); !tray) {
        std::fprintf(stderr, "corvane: cannot build the tray: %s\n", tray.error().message.c_str());
        return 1;
    }
    // Tray set-up can succeed on a desktop without a system tray; available() tells whether the
    // icon is actually shown.
    const bool trayShown = host.tray().available();
    if (!trayShown) {
        std::fprintf(stderr, "corvane tray: no system tray on this desktop; the tray icon is not shown\n");
    }
    if (hasHiddenArgument(args)) {
        // Without a tray there would be nothing left to click: stay visible then.
        if (trayShown) host.window().hide();
    }

    trace::line("tray ready, event loop starts");
    return app.exec();
}

}  // namespace corvane
