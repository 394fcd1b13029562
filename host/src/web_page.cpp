#include "web_page.h"

#include <QColor>
#include <QWebEngineSettings>

#include "core/settings.h"

namespace corvane {

bool isAppOrigin(const QUrl &url) {
    return url.scheme() == QLatin1String(kAssetScheme.data(), qsizetype(kAssetScheme.size())) &&
           url.host() == QLatin1String(kAssetHost.data(), qsizetype(kAssetHost.size())) && url.port() == -1 &&
           url.userInfo().isEmpty();
}

namespace {
// How long an announced capture waits for its request: the request follows the
// announcement at once, so this only bounds a request that never came.
constexpr int kCaptureAllowanceMs = 15000;
}  // namespace

AppPage::AppPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {
    auto *s = settings();
    // Voice cues and remote audio must play without a prior click.
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
    setBackgroundColor(QColor(0x1e, 0x1f, 0x22));
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &AppPage::onFeaturePermissionRequested);
}

bool AppPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) {
    // The main frame only ever shows the application; links to the outside world
    // go through the host's external-link command instead.
    if (isMainFrame) return isAppOrigin(url);
    return true;  // sub-frames are bounded by the page's content security policy
}

QWebEnginePage *AppPage::createWindow(WebWindowType) { return nullptr; }

void AppPage::allowCapture(Capture kind) {
    (kind == Capture::Display ? m_displayAllowance : m_cameraAllowance) = QDeadlineTimer(kCaptureAllowanceMs);
}

bool AppPage::takeAllowance(QDeadlineTimer &allowance) {
    const bool pending = !allowance.hasExpired();
    allowance = QDeadlineTimer();
    return pending;
}

void AppPage::onFeaturePermissionRequested(const QUrl &origin, Feature feature) {
    bool grant = false;
    if (isAppOrigin(origin)) {
        switch (feature) {
            case MediaAudioCapture:
                grant = true;  // voice rooms
                break;
            case MediaVideoCapture:
            case MediaAudioVideoCapture:
                grant = takeAllowance(m_cameraAllowance);
                break;
            case DesktopVideoCapture:
            case DesktopAudioVideoCapture:
                grant = takeAllowance(m_displayAllowance);
                break;
            default:
                break;
        }
    }
    setFeaturePermission(origin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
}

}  // namespace corvane
