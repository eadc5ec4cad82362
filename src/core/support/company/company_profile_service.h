#pragma once

// The company account's profile and business name, through two of the maker's backend functions. Requests
// go out only for the marked company account: another signed-in user gets "auth_required" with nothing sent,
// so its token, its store id and the local name never cross to an account this desktop did not accept.

#include "cloud/cloud_auth.h"

#include <nlohmann/json.hpp>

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

inline constexpr const char* kDefaultCompanyStoreName = "Loja Mesavo";

struct CompanyProfile {
    std::optional<QString> email;
    QString storeId;
    QString storeName = QString::fromLatin1(kDefaultCompanyStoreName);
    bool operator==(const CompanyProfile&) const = default;
};

// A refused profile call: "auth_required", "invalid_profile", "server_error" or the backend's own status.
class CompanyProfileException : public std::runtime_error {
public:
    explicit CompanyProfileException(QString status)
        : std::runtime_error("company profile: " + status.toStdString()), m_status(std::move(status))
    {
    }
    const QString& status() const { return m_status; }

private:
    QString m_status;
};

// Blank, or the default name in any case with blanks around it.
bool isDefaultCompanyStoreName(const QString& name);

// The profile object of a response into the record; throws std::runtime_error when "account" or "store" is
// there but not an object.
CompanyProfile companyProfileFromJson(const nlohmann::ordered_json& profile);

// Each user makes its own; the cloud app's HTTP client is shared, so there is nothing to close.
class CompanyProfileService {
public:
    CompanyProfileService(cloud::CloudApp& cloud, PreferenceStore& store) : m_cloud(cloud), m_store(store) {}
    // The program's cloud app and preference store.
    CompanyProfileService();

    // Adopts the store id the account holds (unless blank) as this desktop's.
    QCoro::Task<CompanyProfile> load();
    QCoro::Task<void> syncBusinessName(QString name);
    // The marked company account, if it is the one signed in.
    std::optional<cloud::CloudUser> currentUser() const;

    static constexpr const char* kProfilePath = "api/get-company-profile";
    static constexpr const char* kSyncNamePath = "api/sync-company-business-name";

private:
    QCoro::Task<nlohmann::ordered_json> post(QString path, nlohmann::ordered_json body);

    cloud::CloudApp& m_cloud;
    PreferenceStore& m_store;
};

} // namespace mesavo::support
