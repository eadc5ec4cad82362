/*
 * Posts authenticated JSON requests to the backend and turns the answers into a company profile.
 * Both public calls go through post, which checks the marked account, gets a token, fills in the
 * store id and turns a failure status into an exception. load also writes the account's store id
 * back locally, so later requests from here carry it.
 */
#include "support/company/company_profile_service.h"

#include "cloud/cloud_app.h"
#include "cloud/functions_client.h"
#include "state/store/preference_store.h"
#include "support/company/company_account_session_service.h"
#include "support/identity/store_identity_service.h"

namespace mesavo::support {

namespace {

using Json = nlohmann::ordered_json;

Json companyObjectOrEmpty(const QByteArray& body)
{
    // With exceptions off, a malformed body yields a discarded value. An empty body or an HTML
    // error page thus becomes {}, and the callers decide what the missing fields mean.
    const auto parsed = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return Json::object();
    return parsed;
}

std::optional<QString> companyJsonText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Other types are kept as their JSON text: the number 42 becomes "42" and true becomes "true".
    return QString::fromStdString(it->dump());
}

const Json& companyMemberObject(const Json& profile, const char* key)
{
    // Static because a reference to it is returned; a local object would dangle.
    static const Json empty = Json::object();
    const auto it = profile.find(key);
    if (it == profile.end())
        return empty;
    // A missing member reads as empty, but an explicit null is not an object and throws.
    if (!it->is_object())
        throw std::runtime_error(std::string("company profile: \"") + key + "\" is not an object");
    return *it;
}

} // namespace

bool isDefaultCompanyStoreName(const QString& name)
{
    // "  LOJA Mesavo " becomes "loja mesavo" and matches. The literal must stay the lower-case
    // form of kDefaultCompanyStoreName.
    const QString normalized = name.trimmed().toLower();
    return normalized.isEmpty() || normalized == QLatin1String("loja mesavo");
}

CompanyProfile companyProfileFromJson(const Json& profile)
{
    const Json& account = companyMemberObject(profile, "account");
    const Json& store = companyMemberObject(profile, "store");
    CompanyProfile result;
    result.email = companyJsonText(account, "email");
    result.storeId = companyJsonText(store, "id").value_or(QString());
    // The default stands in only for a missing or null name; an empty string from the backend
    // stays empty.
    result.storeName = companyJsonText(store, "name").value_or(QString::fromLatin1(kDefaultCompanyStoreName));
    return result;
}

CompanyProfileService::CompanyProfileService() : CompanyProfileService(cloud::CloudApp::instance(), PreferenceStore::instance()) {}

std::optional<cloud::CloudUser> CompanyProfileService::currentUser() const
{
    return CompanyAccountSessionService(m_cloud.auth(), m_store).currentUser();
}

QCoro::Task<Json> CompanyProfileService::post(QString path, Json body)
{
    if (!currentUser())
        throw CompanyProfileException(QStringLiteral("auth_required"));
    auto tokenTask = m_cloud.auth().idToken(true);
    const QString token = co_await std::move(tokenTask);
    // A store id set by the caller wins. Neither load nor syncBusinessName sets one, so both send
    // this desktop's own.
    if (!body.contains("storeId"))
        body["storeId"] = StoreIdentityService(m_store).getOrCreateStoreId().toStdString();
    auto request = m_cloud.functions().post(path, std::move(body), token);
    const cloud::FunctionResponse response = co_await std::move(request);
    Json answer = companyObjectOrEmpty(response.body);
    // A 403 with {"status":"blocked"} throws "blocked"; a 500 with an unreadable body throws
    // "server_error".
    if (response.status < 200 || response.status > 299)
        throw CompanyProfileException(companyJsonText(answer, "status").value_or(QStringLiteral("server_error")));
    co_return answer;
}

QCoro::Task<CompanyProfile> CompanyProfileService::load()
{
    auto request = post(QString::fromLatin1(kProfilePath), Json::object());
    const Json answer = co_await std::move(request);
    const auto profile = answer.find("profile");
    if (profile == answer.end() || !profile->is_object())
        throw CompanyProfileException(QStringLiteral("invalid_profile"));
    CompanyProfile result = companyProfileFromJson(*profile);
    // Reached only after the profile has been read completely, so a refused or malformed answer
    // leaves the stored id as it was.
    StoreIdentityService(m_store).saveStoreId(result.storeId);
    co_return result;
}

QCoro::Task<void> CompanyProfileService::syncBusinessName(QString name)
{
    // The doubled braces build the object {"name": ...}; a single pair would build a two-element
    // array.
    Json body{{"name", name.trimmed().toStdString()}};
    auto request = post(QString::fromLatin1(kSyncNamePath), std::move(body));
    co_await std::move(request);
}

} // namespace mesavo::support
