#pragma once
// The main window's page: it stays on the application's origin, opens no other
// windows, and is granted media capture only for that origin.
#include <QWebEnginePage>

namespace corvane {

bool isAppOrigin(const QUrl &url);

class AppPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit AppPage(QWebEngineProfile *profile, QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    void onFeaturePermissionRequested(const QUrl &origin, Feature feature);
};

}  // namespace corvane
