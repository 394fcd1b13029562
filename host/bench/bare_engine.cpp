// The reference point of the start-up benchmark: a bare Qt WebEngine window
// that loads one tiny page from a custom scheme, the same way the host loads
// its client bundle, with nothing else (no tray, no bridge, no asset table).
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

constexpr char kScheme[] = "bench";

// The page carries one line of text so that the engine records a first
// contentful paint, which the benchmark reads over the DevTools protocol.
constexpr char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head>"
    "<body><p>bare engine</p></body></html>";

class PageHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override {
        const QString path = job->requestUrl().path();
        if (path != QLatin1String("/") && path != QLatin1String("/index.html")) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *body = new QBuffer(job);
        body->setData(QByteArray(kPage));
        job->reply("text/html", body);
    }
};

}  // namespace

int main(int argc, char **argv) {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);

    QApplication app(argc, argv);
    PageHandler handler;
    QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(kScheme, &handler);

    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("Bare engine"));
    view.resize(1280, 800);
    view.load(QUrl(QStringLiteral("bench://app/index.html")));
    view.show();
    return app.exec();
}
