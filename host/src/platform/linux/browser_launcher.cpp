#include "platform/linux/browser_launcher.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvane::platform {

XdgBrowserLauncher::XdgBrowserLauncher() : m_program("xdg-open") {
    if (qEnvironmentVariable("CORVANE_TEST_SEAMS") == QLatin1String("1")) {
        const QString recorder = qEnvironmentVariable("CORVANE_TEST_BROWSER");
        if (!recorder.isEmpty()) m_program = recorder.toStdString();
    }
}

Expected<void> XdgBrowserLauncher::open_url_in_default_browser(const std::string &url) {
    // An argument list, no shell: the address reaches the opener as exactly
    // one argument whatever characters it holds.
    const QStringList arguments{QString::fromStdString(url)};
    if (!QProcess::startDetached(QString::fromStdString(m_program), arguments)) {
        return makeError(ErrorKind::Failed, kBrowserStartFailed);
    }
    return {};
}

}  // namespace corvane::platform
