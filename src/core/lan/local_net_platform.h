#pragma once

// What the LAN host needs of the platform and of the rest of the program, as small interfaces so the host
// can be built and tested without the application state, a keyring or a session bus.

#include "lan/local_net_main_notification.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mesavo::lan {

using LogSink = std::function<void(const QString&)>;

inline constexpr const char* kServerPinKey = "garcom_server_pin";
// The host notification's identity with the notification plug-in: one notification, replaced in place.
inline constexpr const char* kHostNotificationTag = "mesavo_server_main";
inline constexpr const char* kHostNotificationGroup = "mesavo_server";

// The protected key/value store holding the host PIN. Never the preference store.
class LocalNetPinStore {
public:
    virtual ~LocalNetPinStore() = default;
    // Empty when nothing is stored.
    virtual QCoro::Task<QString> readPin() = 0;
    virtual QCoro::Task<void> writePin(QString pin) = 0;
    // Forgets the PIN; stores that cannot delete write the empty text.
    virtual QCoro::Task<void> removePin();
};

// A file only the user can read (0600), for machines without a keyring service.
class FilePinStore : public LocalNetPinStore {
public:
    explicit FilePinStore(QString filePath);
    QCoro::Task<QString> readPin() override;
    QCoro::Task<void> writePin(QString pin) override;
    const QString& filePath() const { return m_filePath; }

    // Reads and writes synchronously; throws std::runtime_error on failure.
    QString read() const;
    void write(const QString& pin) const;

private:
    QString m_filePath;
};

// The keyring (Secret Service). When no keyring service answers, falls back to a FilePinStore in the
// application-data folder and logs a warning once.
class KeychainPinStore : public LocalNetPinStore {
public:
    explicit KeychainPinStore(LogSink warn = {}, QString fallbackFilePath = {});
    QCoro::Task<QString> readPin() override;
    QCoro::Task<void> writePin(QString pin) override;

private:
    void warnFallback(const QString& reason);
    LogSink m_warn;
    FilePinStore m_fallback;
    bool m_warned = false;
};

// Keeps the machine (and display) awake while the host runs.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    // Throws std::runtime_error when the machine cannot be kept awake as asked.
    virtual void acquire(const LogSink& log) = 0;
    virtual void release() = 0; // safe when not held
    virtual bool held() const = 0;
};

// A systemd-logind inhibitor lock on idle and sleep, held as the file descriptor logind hands out. Where
// logind does not answer (no system bus, another init) it logs a warning and the host runs without it.
class LogindKeepAwake : public KeepAwake {
public:
    ~LogindKeepAwake() override;
    void acquire(const LogSink& log) override;
    void release() override;
    bool held() const override { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The host's service notification, with its buttons ("approve_<id>", "reject_<id>", "stop_server").
class HostNotifier {
public:
    virtual ~HostNotifier() = default;
    virtual void show(const QString& title, const QString& text, const QList<NotificationButton>& buttons) = 0;
    // Takes the notification away: the host stopped or did not start.
    virtual void dismiss() {}
};

// Shows the host notification through the program's toast client; the buttons travel in the payload.
class ToastHostNotifier : public HostNotifier {
public:
    void show(const QString& title, const QString& text, const QList<NotificationButton>& buttons) override;
    void dismiss() override;
};

// Usage metrics of waiter connections; every failure is the recorder's own.
class WaiterConnectionRecorder {
public:
    virtual ~WaiterConnectionRecorder() = default;
    virtual void logWaiterConnection(const std::optional<QString>& deviceId) = 0;
};

} // namespace mesavo::lan
