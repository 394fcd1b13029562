// The session's secrets in the Secret Service through QtKeychain. When no
// Secret Service is on the session bus, the values live in memory for this run
// only (the user signs in again next start); they are never written in the clear.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <cstdio>
#include <map>

#include "platform/credential_store.h"
#include "platform/linux/services_linux.h"
#include "trace.h"

namespace corvane::platform {

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// True when the Secret Service name is currently owned, or when the bus can start it on demand. A
// failed or missing reply to either query counts as absent.
bool secretServiceAvailable() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kSecretService);
    if (registered.isValid() && registered.value()) return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kSecretService);
}

// Each call answers through its callback, never before the call returns: the keychain path through
// a job's finished signal, and the other paths through later. The choice between keychain and
// memory is made at the first call with a valid key and is kept for the life of the object.
class LinuxCredentialStore : public QObject, public CredentialStore {
public:
    explicit LinuxCredentialStore(QString service) : m_service(std::move(service)) {}

    void read(const std::string &key, ReadDone done) override {
        // An invalid key ends the call with an Invalid error delivered later, before any lookup
        // and before the mode is decided.
        if (!checkKey(key, done)) return;
        if (!useKeychain()) {
            const auto it = m_memory.find(key);
            // The value is captured now, so a write issued after this read does not change what
            // the callback sees.
            later([done, value = it == m_memory.end() ? std::optional<std::string>() : std::optional(it->second)] {
                done(value);
            });
            return;
        }
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        // The job deletes itself after finishing, so no pointer to it is kept.
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(QString::fromStdString(key));
        // Connected with this store as context, so the callback is dropped if the store is
        // destroyed before the job finishes.
        QObject::connect(job, &QKeychain::Job::finished, this,
                         [done, key, started = trace::now()](QKeychain::Job *finished) {
                             trace::line("credentials: read %s in %.1f ms", key.c_str(), trace::now() - started);
                             auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
                             // A missing entry gives an empty optional, not an error; any other
                             // failure is passed on as a Failed error carrying the job's message.
                             if (read->error() == QKeychain::EntryNotFound)
                                 done(std::optional<std::string>());
                             else if (read->error() != QKeychain::NoError)
                                 done(failure(read));
                             else
                                 done(std::optional<std::string>(read->textData().toStdString()));
                         });
        const double starting = trace::now();
        job->start();
        trace::line("credentials: read of %s started in %.1f ms", key.c_str(), trace::now() - starting);
    }

    void write(const std::string &key, const std::string &value, Done done) override {
        if (!checkKey(key, done)) return;
        if (!useKeychain()) {
            m_memory[key] = value;
            later([done] { done({}); });
            return;
        }
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(QString::fromStdString(key));
        job->setTextData(QString::fromStdString(value));
        QObject::connect(job, &QKeychain::Job::finished, this,
                         [done, key, started = trace::now()](QKeychain::Job *finished) {
                             trace::line("credentials: wrote %s in %.1f ms", key.c_str(), trace::now() - started);
                             if (finished->error() != QKeychain::NoError)
                                 done(failure(finished));
                             else
                                 done({});
                         });
        const double starting = trace::now();
        job->start();
        trace::line("credentials: write of %s started in %.1f ms", key.c_str(), trace::now() - starting);
    }

    void remove(const std::string &key, Done done) override {
        if (!checkKey(key, done)) return;
        if (!useKeychain()) {
            m_memory.erase(key);
            later([done] { done({}); });
            return;
        }
        auto *job = new QKeychain::DeletePasswordJob(m_service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(QString::fromStdString(key));
        QObject::connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job *finished) {
            // Deleting an absent entry counts as success, matching the memory path, where erasing
            // a missing key is harmless.
            if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
                done(failure(finished));
            else
                done({});
        });
        job->start();
    }

    // Before the first call decides the mode, Unknown reports persistent.
    bool persistent() const override { return m_mode != Mode::Memory; }

private:
    enum class Mode { Unknown, Keychain, Memory };

    static Error failure(QKeychain::Job *job) {
        return makeError(ErrorKind::Failed, "the credential store failed: " + job->errorString().toStdString());
    }

    // A template because read and write/remove take different callback types; both accept an
    // Error.
    template <typename Callback>
    bool checkKey(const std::string &key, const Callback &done) {
        if (isCredentialKey(key)) return true;
        later([done, key] { done(makeError(ErrorKind::Invalid, "\"" + key + "\" is not a session value")); });
        return false;
    }

    // A zero-delay single shot tied to this object, so the function runs from the event loop after
    // the caller returns, and does not run at all if the store is gone.
    void later(std::function<void()> fn) { QTimer::singleShot(0, this, std::move(fn)); }

    // Decided once, at the first use: the Secret Service is there, or the run
    // keeps its values in memory.
    bool useKeychain() {
        if (m_mode == Mode::Unknown) {
            const double started = trace::now();
            // The bus is asked only once; a Secret Service that appears later does not change the
            // mode for this run.
            m_mode = secretServiceAvailable() ? Mode::Keychain : Mode::Memory;
            trace::line("credentials: the Secret Service %s (asked in %.1f ms)",
                        m_mode == Mode::Keychain ? "answers" : "is missing", trace::now() - started);
            if (m_mode == Mode::Memory) {
                std::fprintf(stderr,
                             "corvane credentials: no Secret Service on the session bus; the session is kept in "
                             "memory for this run only and must be signed in again next start\n");
            }
        }
        return m_mode == Mode::Keychain;
    }

    QString m_service;
    Mode m_mode = Mode::Unknown;
    // Holds values only in Memory mode; they are never copied into the keychain.
    std::map<std::string, std::string> m_memory;
};

}  // namespace

std::unique_ptr<CredentialStore> createLinuxCredentialStore(const std::string &serviceName) {
    return std::make_unique<LinuxCredentialStore>(QString::fromStdString(serviceName));
}

}  // namespace corvane::platform
