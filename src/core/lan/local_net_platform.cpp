/*
 * Implements the host's platform services on Linux: storing the PIN, holding off sleep and showing
 * the host notification. A PIN goes to the system keyring first; when that is unavailable or
 * silent, the same call carries on with a private file, which a later successful keyring write
 * deletes. Sleep is held off by a logind descriptor kept open between acquire() and release().
 * Notification calls start coroutines that nobody awaits, so those log their own failures, whereas
 * PIN failures that the fallback does not cover reach the caller as exceptions.
 */
#include "lan/local_net_platform.h"

#include "notifications/notification_message.h"
#include "notifications/windows_notification.h"
#include "state/signal_wait.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <qt6keychain/keychain.h>

#include <stdexcept>
#include <unistd.h>

namespace mesavo::lan {

namespace {

constexpr const char* kKeychainService = "com.mesavo.desktop";
// A keyring that does not answer by then counts as absent.
constexpr std::chrono::milliseconds kKeyringTimeout{10000};

QString defaultFallbackPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("lan_host_pin"));
}

// Decides between falling back and failing. The errors listed here send the PIN to the file;
// others, such as a refused access, are thrown by the callers. EntryNotFound is left out because
// it means the keyring did answer, and readPin() handles it before asking here.
bool keyringUnavailable(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError;
}

// Started and not waited for; a toast that cannot be shown only loses the notification.
QCoro::Task<void> showToast(notifications::NotificationMessage message)
{
    // Nobody awaits this task, so an exception that left it would go unseen; both handlers log
    // instead.
    try {
        notifications::WindowsNotification client(QString::fromLatin1(notifications::kDesktopAppUserModelId));
        co_await client.showNotificationPluginTemplate(std::move(message));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[LocalNetService] Erro ao mostrar notificação:" << e.what();
    } catch (...) {
        qWarning().noquote() << "[LocalNetService] Erro ao mostrar notificação";
    }
}

// Started and not waited for, after any show sent before it on the same channel.
QCoro::Task<void> removeToast(QString tag, QString group)
{
    try {
        notifications::WindowsNotification client(QString::fromLatin1(notifications::kDesktopAppUserModelId));
        co_await client.removeNotificationId(std::move(tag), std::move(group));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[LocalNetService] Erro ao remover notificação:" << e.what();
    } catch (...) {
        qWarning().noquote() << "[LocalNetService] Erro ao remover notificação";
    }
}

} // namespace

FilePinStore::FilePinStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString FilePinStore::read() const
{
    QFile file(m_filePath);
    // A missing file means no PIN and gives an empty string, while a file that exists but cannot
    // be opened throws, so the two cases stay apart.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    return QString::fromUtf8(file.readAll()).trimmed();
}

void FilePinStore::write(const QString& pin) const
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure in
    // any earlier step leaves the previous PIN intact.
    QSaveFile file(m_filePath);
    // The temporary file gets the final permissions before any byte of the PIN is written to it.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(pin.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

// Goes through the virtual writePin(), so each store clears the PIN its own way. FilePinStore ends
// up with an empty file, which read() reports just like a missing one.
QCoro::Task<void> LocalNetPinStore::removePin()
{
    auto write = writePin(QString());
    co_await std::move(write);
}

QCoro::Task<QString> FilePinStore::readPin() { co_return read(); }

QCoro::Task<void> FilePinStore::writePin(QString pin)
{
    write(pin);
    co_return;
}

KeychainPinStore::KeychainPinStore(LogSink warn, QString fallbackFilePath)
    : m_warn(std::move(warn)), m_fallback(fallbackFilePath.isEmpty() ? defaultFallbackPath() : std::move(fallbackFilePath))
{
}

void KeychainPinStore::warnFallback(const QString& reason)
{
    // Latched per store object: repeated fallbacks on reads and writes log one warning, with the
    // reason of the first.
    if (m_warned)
        return;
    m_warned = true;
    const QString line = QStringLiteral("⚠️ Chaveiro do sistema indisponível (%1); PIN guardado em arquivo legível só pelo usuário").arg(reason);
    qWarning().noquote() << "[LocalNetService]" << line;
    if (m_warn)
        m_warn(line);
}

QCoro::Task<QString> KeychainPinStore::readPin()
{
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kKeychainService));
    job->setAutoDelete(true);
    job->setKey(QString::fromLatin1(kServerPinKey));
    job->start();
    const auto finished = co_await awaitSignal(job, &QKeychain::Job::finished, {.limit = kKeyringTimeout});
    // An empty result means the timeout passed first. The job may still be running and deletes
    // itself when it finishes, so this branch does not touch it.
    if (!finished) {
        warnFallback(QStringLiteral("sem resposta"));
        co_return m_fallback.read();
    }
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError)
        co_return job->textData().trimmed();
    if (error == QKeychain::EntryNotFound)
        co_return m_fallback.read(); // a PIN kept while the keyring was away
    if (!keyringUnavailable(error))
        throw std::runtime_error(job->errorString().toStdString());
    warnFallback(job->errorString());
    co_return m_fallback.read();
}

QCoro::Task<void> KeychainPinStore::writePin(QString pin)
{
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kKeychainService));
    job->setAutoDelete(true);
    job->setKey(QString::fromLatin1(kServerPinKey));
    job->setTextData(pin);
    job->start();
    const auto finished = co_await awaitSignal(job, &QKeychain::Job::finished, {.limit = kKeyringTimeout});
    if (!finished) {
        warnFallback(QStringLiteral("sem resposta"));
        m_fallback.write(pin);
        co_return;
    }
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError) {
        // A leftover file would be returned by readPin() as soon as the keyring had no entry,
        // bringing back an older PIN.
        if (QFile::exists(m_fallback.filePath()))
            QFile::remove(m_fallback.filePath()); // the keyring holds it now
        co_return;
    }
    if (!keyringUnavailable(error))
        throw std::runtime_error(job->errorString().toStdString());
    warnFallback(job->errorString());
    m_fallback.write(pin);
}

LogindKeepAwake::~LogindKeepAwake() { release(); }

void LogindKeepAwake::acquire(const LogSink& log)
{
    // A second acquire() keeps the lock already held; overwriting m_fd would lose the descriptor
    // and leave the lock open with no way to release it.
    if (m_fd >= 0)
        return;
    // Failures are reported and not thrown. m_fd stays negative, so held() returns false and the
    // host carries on.
    const auto unavailable = [&](const QString& reason) {
        if (log)
            log(QStringLiteral("⚠️ WakeLock indisponível: ") + reason);
    };
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return unavailable(bus.lastError().message());
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!manager.isValid())
        return unavailable(manager.lastError().message());
    // The call below blocks this thread until logind replies, so the wait is capped at 3000 ms.
    manager.setTimeout(3000);
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call(QStringLiteral("Inhibit"), QStringLiteral("idle:sleep"), QStringLiteral("Mesavo Desktop"),
                     QStringLiteral("Rede de garçons ativa"), QStringLiteral("block"));
    if (!reply.isValid())
        return unavailable(reply.error().message());
    // The reply's descriptor closes with it; the lock lasts as long as our own copy stays open.
    m_fd = ::dup(reply.value().fileDescriptor());
    if (m_fd < 0)
        unavailable(QStringLiteral("descriptor"));
}

void LogindKeepAwake::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a repeated release(), including the one from the destructor, do nothing; the
        // system may already have given the old number to another file.
        m_fd = -1;
    }
}

void ToastHostNotifier::show(const QString& title, const QString& text, const QList<NotificationButton>& buttons)
{
    notifications::NotificationMessage message;
    // dismiss() removes by this same tag and group, so the pair must match in both places.
    message.tag = QString::fromLatin1(kHostNotificationTag);
    message.group = QString::fromLatin1(kHostNotificationGroup);
    message.title = title;
    message.body = text;
    message.launch = QStringLiteral("main_notification");
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const NotificationButton& b : buttons) {
        nlohmann::ordered_json button = nlohmann::ordered_json::object();
        button["id"] = b.id.toStdString();
        button["label"] = b.label.toStdString();
        list.push_back(std::move(button));
        // The buttons themselves, so that the notification server shows them and hands their id back.
        message.actions.append({b.label, b.id});
    }
    message.payload["buttons"] = std::move(list);
    // The message is moved into the coroutine's own parameter, so it outlives this function while
    // the toast is still being sent.
    showToast(std::move(message));
}

void ToastHostNotifier::dismiss() { removeToast(QString::fromLatin1(kHostNotificationTag), QString::fromLatin1(kHostNotificationGroup)); }

} // namespace mesavo::lan
