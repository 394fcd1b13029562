#pragma once
// The main window's page: it stays on the application's origin, opens no other
// windows, and is granted media capture only for that origin: the microphone
// always, the screen and the camera only for one request the application
// announced just before (after the user chose to share or to turn the camera on).
#include <QDeadlineTimer>
#include <QWebEnginePage>

namespace corvane {

bool isAppOrigin(const QUrl &url);

class AppPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit AppPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    enum class Capture { Display, Camera };
    // Lets the next request of this kind within a few seconds through, once.
    void allowCapture(Capture kind);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    void onFeaturePermissionRequested(const QUrl &origin, Feature feature);
    bool takeAllowance(QDeadlineTimer &allowance);

    // Expired (nothing announced) until allowCapture.
    QDeadlineTimer m_displayAllowance;
    QDeadlineTimer m_cameraAllowance;
};

}  // namespace corvane
