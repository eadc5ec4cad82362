#pragma once

// Who the support user is (the marked company account), whether the cloud app is ready, and whether the
// store accepted ticket support on this desktop, for which e-mail and when.

#include "models/local_date_time.h"

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::cloud {
class CloudApp;
}

namespace mesavo::support {

inline constexpr const char* kSupportConsentKey = "support_ticket_consent_v1";
inline constexpr const char* kSupportConsentEmailKey = "support_ticket_consent_email_v1";
inline constexpr const char* kSupportConsentAtKey = "support_ticket_consent_at_v1";

struct SupportIdentity {
    QString uid;
    QString email;
    std::optional<QString> displayName;
    bool operator==(const SupportIdentity&) const = default;
};

struct SupportAuthState {
    bool consentAccepted = false;
    std::optional<QString> companyEmail;
    std::optional<QString> supportEmail;
    bool hasActiveSession() const { return supportEmail && !supportEmail->isEmpty(); }
};

struct SupportConsentState {
    bool accepted = false;
    std::optional<QString> email;
    std::optional<LocalDateTime> acceptedAt;
};

// No company account (or one without e-mail); its text is for the user.
class SupportAuthException : public std::runtime_error {
public:
    explicit SupportAuthException(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class SupportFirebaseService {
public:
    // Initialises the cloud app once; later calls return at once. Its errors reach the caller.
    static QCoro::Task<void> ensureInitialized(cloud::CloudApp& cloud);
    static bool hasInitializedApp(const cloud::CloudApp& cloud);
};

class SupportConsentService {
public:
    explicit SupportConsentService(PreferenceStore& store) : m_store(store) {}
    SupportConsentState load() const;
    // True, the e-mail and now (milliseconds since the epoch), in that order.
    void accept(const QString& email) const;

private:
    PreferenceStore& m_store;
};

class SupportAuthService {
public:
    SupportAuthService(cloud::CloudApp& cloud, PreferenceStore& store) : m_cloud(cloud), m_store(store), m_consent(store) {}

    static QString missingAccountMessage();

    QCoro::Task<SupportIdentity> ensureSupportSession();
    // Never fails for want of a signed-in user.
    QCoro::Task<SupportAuthState> loadState();
    // The session first, so nothing is stored when there is none.
    QCoro::Task<SupportIdentity> activateSupport();
    const SupportConsentService& consent() const { return m_consent; }

private:
    std::optional<SupportIdentity> companyIdentity() const;

    cloud::CloudApp& m_cloud;
    PreferenceStore& m_store;
    SupportConsentService m_consent;
};

} // namespace mesavo::support
