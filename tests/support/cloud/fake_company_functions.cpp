/*
 * Plugs three function handlers into the fake cloud server and keeps one store for each account in
 * memory. A handler reports the body, turns the bearer token into a uid, and then reads or changes
 * the store of that uid or writes a ticket document into the server. A name set through the sync
 * function is therefore what the profile function answers next. install() has to run before
 * requests for these paths can be answered here.
 */
#include "support/cloud/fake_company_functions.h"

#include <QDateTime>

namespace mesavo::test {

namespace {

using Json = nlohmann::ordered_json;

FakeFunctionAnswer companyJsonAnswer(int status, const Json& body)
{
    return FakeFunctionAnswer{status, QByteArray::fromStdString(body.dump())};
}

} // namespace

FakeCompanyFunctions::FakeCompanyFunctions(FakeCloudServer& server) : m_server(server) {}

// For uid "u1" the new store gets the id "company_store_u1_0001" and the default name of the
// struct. The reference points into a std::map, so adding stores for other accounts does not
// invalidate it.
FakeCompanyStore& FakeCompanyFunctions::storeOf(const QString& uid)
{
    auto it = m_stores.find(uid);
    if (it == m_stores.end())
        it = m_stores.emplace(uid, FakeCompanyStore{QStringLiteral("company_store_%1_0001").arg(uid)}).first;
    return it->second;
}

void FakeCompanyFunctions::install()
{
    // The handlers capture this, so the object must stay alive while the server can still call
    // them.
    m_server.setFunction(QStringLiteral("api/get-company-profile"), [this](const FakeCloudRequest& request) {
        // onBody is looked up at each call, so it can be set before or after install(). It runs
        // before the token check, so bodies answered with 401 are reported too.
        if (onBody)
            onBody(QStringLiteral("api/get-company-profile"), request.body);
        const auto uid = m_server.uidOfAuthorization(request.authorization);
        if (!uid)
            return companyJsonAnswer(401, Json{{"status", "auth_required"}});
        const FakeCompanyStore& store = storeOf(*uid);
        // A uid without a known e-mail gives an empty string, so the key is present either way.
        return companyJsonAnswer(200, Json{{"profile",
                                            {{"account", {{"email", m_server.emailOf(*uid).value_or(QString()).toStdString()}}},
                                             {"store", {{"id", store.id.toStdString()}, {"name", store.name.toStdString()}}}}}});
    });
    m_server.setFunction(QStringLiteral("api/sync-company-business-name"), [this](const FakeCloudRequest& request) {
        if (onBody)
            onBody(QStringLiteral("api/sync-company-business-name"), request.body);
        const auto uid = m_server.uidOfAuthorization(request.authorization);
        if (!uid)
            return companyJsonAnswer(401, Json{{"status", "auth_required"}});
        // The last argument turns exceptions off: malformed JSON becomes a discarded value, which
        // is not an object and ends in the 400 below.
        const auto body = Json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
        if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
            return companyJsonAnswer(400, Json{{"status", "invalid_name"}});
        storeOf(*uid).name = QString::fromStdString(body["name"].get<std::string>());
        return companyJsonAnswer(200, Json{{"ok", true}});
    });
    m_server.setFunction(QStringLiteral("api/create-support-ticket"), [this](const FakeCloudRequest& request) {
        if (onBody)
            onBody(QStringLiteral("api/create-support-ticket"), request.body);
        const auto uid = m_server.uidOfAuthorization(request.authorization);
        if (!uid)
            return companyJsonAnswer(401, Json{{"status", "auth_required"}});
        const auto body = Json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
        if (!body.is_object())
            return companyJsonAnswer(400, Json{{"status", "invalid_body"}});
        // One counter serves all accounts, so ids do not repeat between users. It rises after the
        // checks, so a refused request uses up no number.
        const QString id = QStringLiteral("ticket%1").arg(++m_tickets);
        // Wraps a body field in the typed form the document store uses. A missing key becomes an
        // empty string.
        const auto text = [&](const char* key) { return Json{{"stringValue", body.value(key, std::string())}}; };
        // The database's JSON form carries integers as decimal strings. Taking the time once makes
        // createdAt and updatedAt equal on a new ticket.
        const Json now{{"integerValue", std::to_string(QDateTime::currentMSecsSinceEpoch())}};
        m_server.putDocument(QStringLiteral("support_users/%1/tickets/%2").arg(*uid, id),
                             Json{{"subject", text("subject")},
                                  {"category", text("category")},
                                  {"priority", text("priority")},
                                  {"status", {{"stringValue", "aberto"}}},
                                  {"storeName", text("storeName")},
                                  {"createdAt", now},
                                  {"updatedAt", now},
                                  {"lastMessagePreview", text("message")},
                                  {"lastMessageSenderType", {{"stringValue", "user"}}},
                                  {"unreadByOwner", {{"booleanValue", false}}}});
        return companyJsonAnswer(200, Json{{"ticketId", id.toStdString()}});
    });
}

} // namespace mesavo::test
