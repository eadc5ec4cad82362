#pragma once

// The desktop's own marker of which signed-in user it accepted as its company account: several features sign
// users in to the same authentication client, so "signed in" alone never means "the company account".

#include "cloud/cloud_auth.h"

#include <QObject>
#include <optional>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::support {

inline constexpr const char* kCompanyAccountUidKey = "company_account_uid_v1";
inline constexpr const char* kCompanyAccountEmailKey = "company_account_email_v1";

// One event per mark with a user and per clear, delivered queued (after the current task) to whoever is
// connected then. It carries nothing: listeners read what they need again.
class CompanyAccountChanges : public QObject {
    Q_OBJECT
public:
    static CompanyAccountChanges& instance();
    // Tests count events through this too.
    void post();
Q_SIGNALS:
    void changed();
};

class CompanyAccountSessionService {
public:
    CompanyAccountSessionService(cloud::CloudAuth& auth, PreferenceStore& store) : m_auth(auth), m_store(store) {}
    // The program's cloud app and preference store.
    CompanyAccountSessionService();

    // The signed-in user only when it is the marked company account; never throws.
    std::optional<cloud::CloudUser> currentUser() const;
    // Nothing happens without a user.
    void mark(const std::optional<cloud::CloudUser>& user) const;
    bool matches(const cloud::CloudUser& user) const;
    void clear() const;

    static CompanyAccountChanges& changes() { return CompanyAccountChanges::instance(); }

private:
    cloud::CloudAuth& m_auth;
    PreferenceStore& m_store;
};

} // namespace mesavo::support
