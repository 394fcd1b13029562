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

void AppPage::onFeaturePermissionRequested(const QUrl &origin, Feature feature) {
    const bool media = feature == MediaAudioCapture || feature == MediaVideoCapture ||
                       feature == MediaAudioVideoCapture || feature == DesktopVideoCapture ||
                       feature == DesktopAudioVideoCapture;
    const bool grant = media && isAppOrigin(origin);
    setFeaturePermission(origin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
}

}  // namespace corvane
