#include "backup/backup_payload_builder.h"

#include "backup/backup_log.h"
#include "models/clock.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_keys.h"
#include "state/store/record_repositories.h"
#include "support/identity/store_identity_service.h"

#include <QSet>

namespace mesavo::backup {

namespace {

Json textOrNull(const std::optional<QString>& text) { return text ? Json(json::utf8(*text)) : Json(nullptr); }

Json categoryJson(const Category& category, CategoryForm form)
{
    Json j = category.toJson();
    if (form == CategoryForm::full && category.pizzaConfig)
        j["pizzaConfig"] = category.pizzaConfig->toJson();
    return j;
}

} // namespace

QCoro::Task<Json> BackupPayloadBuilder::build(AppState& state, CategoryForm form)
{
    m_log.log(QString::fromUtf8("Coletando dados do catálogo..."));
    Json catalog = Json::array();
    for (const auto& p : state.products())
        catalog.push_back(p.toJson());
    Json categories = Json::array();
    for (const auto& c : state.categories())
        categories.push_back(categoryJson(c, form));
    Json tables = Json::array();
    for (const auto& t : state.tables())
        tables.push_back(Json{{"id", json::utf8(t.id)}, {"number", t.number}});

    m_log.log(QStringLiteral("Coletando pedidos e itens..."));
    OrdersRepository ordersRepository(m_store);
    auto loadTask = ordersRepository.load();
    const OrdersSnapshot snapshot = co_await std::move(loadTask);
    Json orders = Json::array();
    for (const auto& o : snapshot.orders)
        orders.push_back(o->toJson());
    // The line lists in the orders' order, then any left over by id: the same bytes on every build.
    Json orderItems = Json::array();
    QSet<QString> written;
    auto addItems = [&](const QString& id) {
        if (written.contains(id) || !snapshot.items.contains(id))
            return;
        written.insert(id);
        Json items = Json::array();
        for (const auto& item : snapshot.items.value(id))
            items.push_back(item.toJson());
        orderItems.push_back(Json{{"orderId", json::utf8(id)}, {"items", std::move(items)}});
    };
    for (const auto& o : snapshot.orders)
        addItems(o->id);
    QStringList rest = snapshot.items.keys();
    rest.sort();
    for (const auto& id : rest)
        addItems(id);

    m_log.log(QString::fromUtf8("Coletando sessões de caixa..."));
    Json cashSessions = Json::array();
    for (const auto& s : CashSessionsRepository(m_store).load())
        cashSessions.push_back(s.toJson());
    Json paymentMethods = Json::array();
    for (const auto& name : PaymentMethodsRepository(m_store).load(state.businessCurrencyCode()))
        paymentMethods.push_back(json::utf8(name));

    m_log.log(QString::fromUtf8("Coletando histórico de preços..."));
    Json priceHistory = Json::array();
    for (const auto& h : state.priceHistory())
        priceHistory.push_back(h.toJson());

    m_log.log(QStringLiteral("Coletando clientes..."));
    Json customers = Json::array();
    for (const auto& c : CustomerPersistence(m_store).load())
        customers.push_back(c.toMap());

    m_log.log(QStringLiteral("Coletando motoboys..."));
    Json couriers = Json::array();
    for (const auto& c : DeliveryCourierPersistence(m_store).load())
        couriers.push_back(c.toJson());

    m_log.log(QString::fromUtf8("Coletando informações da loja..."));
    const QString storeId = support::StoreIdentityService(m_store).getOrCreateStoreId();
    auto text = [&](const char* key) { return json::utf8(m_store.getString(key).value_or(QString())); };
    Json storeInfo = Json::object();
    storeInfo["storeId"] = json::utf8(storeId);
    storeInfo["name"] = text("loja_nome");
    storeInfo["phone"] = text("loja_fone");
    storeInfo["address"] = text("loja_end1");
    storeInfo["cnpj"] = text("loja_cnpj");
    storeInfo["logoPath"] = textOrNull(m_store.getString(QStringLiteral("loja_logo_path")));
    storeInfo["whatsapp"] = text("loja_whatsapp");
    storeInfo["hours"] = text("loja_hours");
    storeInfo["ctaText"] = text("loja_cta_text");
    storeInfo["cnpjEnabled"] = m_store.getBool(QStringLiteral("loja_cnpj_enabled")).value_or(true);

    Json serviceFee = nullptr;
    if (const auto feeText = m_store.getString(prefkeys::serviceFeeConfig)) {
        auto decoded = json::parse(feeText->toStdString());
        if (!decoded)
            throw JsonReadError("service_fee_config_v1: not valid JSON");
        serviceFee = std::move(*decoded);
    }
    const auto terms = m_store.getInt(QStringLiteral("termsAcceptedAtMs"));

    Json globals = Json::object();
    globals["enableStockControl"] = state.enableStockControl();
    globals["allowNegativeStock"] = state.allowNegativeStock();
    globals["minNegativeStock"] = state.minNegativeStock();
    globals["minNegativeWeightStock"] = state.minNegativeWeightStock();
    globals["allowDeleteOpenOrders"] = state.allowDeleteOpenOrders();
    globals["allowDeleteClosedOrders"] = state.allowDeleteClosedOrders();
    globals["hideCashScreen"] = state.hideCashScreen();
    globals["closedOrdersRetentionHours"] = state.closedOrdersRetentionHours();

    const QString createdAt = Clock::now().toIsoString();
    Json sectors = Json::array();
    for (const auto& s : state.productionSectors())
        sectors.push_back(s.toJson());
    Json counters = Json::object();
    for (const auto& entry : state.orderNumberSequences())
        counters[json::utf8(entry.first)] = entry.second;

    Json payload = Json::object();
    payload["version"] = 1;
    payload["createdAt"] = json::utf8(createdAt);
    payload["catalog"] = std::move(catalog);
    payload["categories"] = std::move(categories);
    payload["productionSectors"] = std::move(sectors);
    payload["tables"] = std::move(tables);
    payload["orders"] = std::move(orders);
    payload["orderItems"] = std::move(orderItems);
    payload["orderNumberSequences"] = std::move(counters);
    payload["cashSessions"] = std::move(cashSessions);
    payload["paymentMethods"] = std::move(paymentMethods);
    payload["priceHistory"] = std::move(priceHistory);
    payload["customers"] = std::move(customers);
    payload["deliveryCouriers"] = std::move(couriers);
    payload["storeInfo"] = std::move(storeInfo);
    payload["serviceFeeConfig"] = std::move(serviceFee);
    payload["termsAcceptedAtMs"] = terms ? Json(*terms) : Json(nullptr);
    payload["globals"] = std::move(globals);
    co_return payload;
}

} // namespace mesavo::backup
