/*
 * Walks the store's records in a fixed order and hands them to a Writer, which either assembles
 * one JSON document or appends compact text. build(), buildText() and streamText() share write()
 * and differ in the Writer and sink they give it, so a new member belongs in write() alone. The
 * text writer fills a Text owned by its caller; with a sink the buffer is drained in pieces and
 * only the kept members are returned. An array must be ended before the next member begins,
 * because a writer tracks a single current array.
 */
#include "backup/backup_payload_builder.h"

#include "backup/backup_local_settings.h"
#include "backup/backup_log.h"
#include "models/clock.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_keys.h"
#include "state/store/record_repositories.h"
#include "support/identity/store_identity_service.h"


namespace mesavo::backup {

namespace {

Json textOrNull(const std::optional<QString>& text) { return text ? Json(json::utf8(*text)) : Json(nullptr); }

// The configuration gets its key only when the category has one, so none is added as null.
Json categoryJson(const Category& category, CategoryForm form)
{
    Json j = category.toJson();
    if (form == CategoryForm::full && category.pizzaConfig)
        j["pizzaConfig"] = category.pizzaConfig->toJson();
    return j;
}

// The payload as one document.
class PayloadDocumentWriter final : public BackupPayloadBuilder::Writer {
public:
    void member(const char* key, Json value) override { payload[key] = std::move(value); }
    void beginArray(const char* key) override
    {
        m_key = key;
        m_array = Json::array();
    }
    void element(Json value) override { m_array.push_back(std::move(value)); }
    // The array joins the payload only here; one that is not ended would be missing from the
    // document.
    void endArray() override { payload[m_key] = std::move(m_array); }

    Json payload = Json::object();

private:
    // Points at the caller's key without copying it, so the key must live until endArray();
    // write() passes string literals.
    const char* m_key = nullptr;
    Json m_array;
};

// The payload as its compact text, each member and element dumped as it comes (nlohmann's compact form of an
// object is its members' compact forms, joined).
class PayloadTextWriter final : public BackupPayloadBuilder::Writer {
public:
    // `out` is held by reference and must outlive the writer. The opening brace is written here
    // and its match in finish(), so the text is valid JSON only after finish().
    PayloadTextWriter(BackupPayloadBuilder::Text& out, std::function<void(const QByteArray&)> sink)
        : m_out(out), m_sink(std::move(sink))
    {
        m_out.text.append('{');
    }
    void member(const char* key, Json value) override
    {
        keep(key, value);
        writeKey(key);
        append(value);
    }
    void beginArray(const char* key) override
    {
        writeKey(key);
        m_out.text.append('[');
        m_firstElement = true;
        m_keeping = isKept(key);
        if (m_keeping)
            m_keptKey = key;
    }
    void element(Json value) override
    {
        // The flag set by beginArray() holds back the comma for the first element only: a, b and c
        // come out as [a,b,c].
        if (!m_firstElement)
            m_out.text.append(',');
        m_firstElement = false;
        // The value is dumped before push_back() moves it away. On the first kept element the key
        // does not exist yet, and nlohmann turns the new null into an array.
        append(value);
        if (m_keeping)
            m_out.kept[m_keptKey].push_back(std::move(value));
    }
    void endArray() override
    {
        m_out.text.append(']');
        // With no elements push_back() was not reached, so an empty catalog is kept as [] instead
        // of being absent.
        if (m_keeping && !m_out.kept.contains(m_keptKey))
            m_out.kept[m_keptKey] = Json::array();
        m_keeping = false;
    }
    // Hands the sink what is left below the piece size, closing brace included. Without a sink the
    // text stays in m_out for the caller.
    void finish()
    {
        m_out.text.append('}');
        if (m_sink) {
            m_sink(m_out.text);
            m_out.text.clear();
        }
    }

private:
    // BackupPackageWriter::finish() reads these members; a picture's member left out here would be
    // in the payload text while its file stayed out of the package.
    static bool isKept(const char* key)
    {
        return qstrcmp(key, "createdAt") == 0 || qstrcmp(key, "catalog") == 0 || qstrcmp(key, "storeInfo") == 0 ||
               qstrcmp(key, localkeys::menuCoverPath) == 0;
    }
    void keep(const char* key, const Json& value)
    {
        if (isKept(key))
            m_out.kept[key] = value;
    }
    // Keys are written without escaping, so they must be plain names with no quotes, backslashes
    // or control characters.
    void writeKey(const char* key)
    {
        if (!m_firstMember)
            m_out.text.append(',');
        m_firstMember = false;
        m_out.text.append('"').append(key).append("\":");
    }
    void append(const Json& value)
    {
        const std::string text = json::compact(value);
        m_out.text.append(text.data(), qsizetype(text.size()));
        // Checked after a whole value, so a piece can exceed the 1,048,576 bytes of kSinkPiece: a
        // 3 MiB element leaves in one piece. resize(0), unlike clear(), lets the buffer keep its
        // memory for the next one.
        if (m_sink && m_out.text.size() >= kSinkPiece) {
            m_sink(m_out.text);
            m_out.text.resize(0);
        }
    }

    static constexpr qsizetype kSinkPiece = 1 << 20;

    BackupPayloadBuilder::Text& m_out;
    std::function<void(const QByteArray&)> m_sink; // none: the whole text stays in m_out
    bool m_firstMember = true;
    bool m_firstElement = true;
    bool m_keeping = false;
    std::string m_keptKey;
};

} // namespace

// The coroutine holds `state` and this builder by reference, so both must live until the task is
// done. The same goes for the two text forms below.
QCoro::Task<Json> BackupPayloadBuilder::build(AppState& state, CategoryForm form)
{
    PayloadDocumentWriter out;
    auto task = write(state, form, out);
    co_await std::move(task);
    Json payload = std::move(out.payload);
    co_return payload;
}

QCoro::Task<BackupPayloadBuilder::Text> BackupPayloadBuilder::buildText(AppState& state, CategoryForm form)
{
    Text text;
    PayloadTextWriter out(text, {});
    auto task = write(state, form, out);
    co_await std::move(task);
    out.finish();
    co_return text;
}

// Pieces reach the sink in order and join into the full text, the last one from finish(). If
// write() or the sink throws, earlier pieces have already left, so the receiver must discard an
// incomplete document.
QCoro::Task<Json> BackupPayloadBuilder::streamText(AppState& state, CategoryForm form,
                                                  std::function<void(const QByteArray&)> sink)
{
    Text text;
    PayloadTextWriter out(text, std::move(sink));
    auto task = write(state, form, out);
    co_await std::move(task);
    out.finish();
    Json kept = std::move(text.kept);
    co_return kept;
}

// Members in the payload's order; what is read after the orders (the number counters) stays after them.
QCoro::Task<void> BackupPayloadBuilder::write(AppState& state, CategoryForm form, Writer& out)
{
    out.member("version", 1);
    out.member("createdAt", json::utf8(Clock::now().toIsoString()));

    m_log.log(QString::fromUtf8("Coletando dados do catálogo..."));
    out.beginArray("catalog");
    for (const auto& p : state.products())
        out.element(p.toJson());
    out.endArray();
    out.beginArray("categories");
    for (const auto& c : state.categories())
        out.element(categoryJson(c, form));
    out.endArray();
    out.beginArray("productionSectors");
    for (const auto& s : state.productionSectors())
        out.element(s.toJson());
    out.endArray();
    out.beginArray("tables");
    for (const auto& t : state.tables())
        out.element(Json{{"id", json::utf8(t.id)}, {"number", t.number}});
    out.endArray();

    m_log.log(QStringLiteral("Coletando pedidos e itens..."));
    // Read from the store a page at a time: the orders decoded all at once took several times the payload.
    const StoredOrdersReader stored(m_store);
    out.beginArray("orders");
    // The ids returned here steer forEachItems() below, so the orders have to be walked first.
    const QStringList orderIds = stored.forEachOrder([&](const GenericOrder& o) { out.element(o.toJson()); });
    out.endArray();
    // The line lists in the orders' order, then any left over by id: the same bytes on every build.
    out.beginArray("orderItems");
    stored.forEachItems(orderIds, [&](const QString& id, const QList<GenericOrderItem>& lines) {
        // One element carries all lines of one order, so only that order's lines are gathered as
        // JSON at a time.
        Json items = Json::array();
        for (const auto& item : lines)
            items.push_back(item.toJson());
        out.element(Json{{"orderId", json::utf8(id)}, {"items", std::move(items)}});
    });
    out.endArray();
    // Starts as an object, so a store without counters writes {} and not null.
    Json counters = Json::object();
    for (const auto& entry : state.orderNumberSequences())
        counters[json::utf8(entry.first)] = entry.second;
    out.member("orderNumberSequences", std::move(counters));

    m_log.log(QString::fromUtf8("Coletando sessões de caixa..."));
    out.beginArray("cashSessions");
    // Loaded from m_store, as are the payment methods, customers and couriers, whereas the catalog
    // and price history come from `state`.
    for (const auto& s : CashSessionsRepository(m_store).load())
        out.element(s.toJson());
    out.endArray();
    out.beginArray("paymentMethods");
    for (const auto& name : PaymentMethodsRepository(m_store).load(state.businessCurrencyCode()))
        out.element(json::utf8(name));
    out.endArray();

    m_log.log(QString::fromUtf8("Coletando histórico de preços..."));
    out.beginArray("priceHistory");
    for (const auto& h : state.priceHistory())
        out.element(h.toJson());
    out.endArray();

    m_log.log(QStringLiteral("Coletando clientes..."));
    out.beginArray("customers");
    for (const auto& c : CustomerPersistence(m_store).load())
        out.element(c.toMap());
    out.endArray();

    m_log.log(QStringLiteral("Coletando motoboys..."));
    out.beginArray("deliveryCouriers");
    for (const auto& c : DeliveryCourierPersistence(m_store).load())
        out.element(c.toJson());
    out.endArray();

    m_log.log(QString::fromUtf8("Coletando informações da loja..."));
    const QString storeId = support::StoreIdentityService(m_store).getOrCreateStoreId();
    // An unset text is written as "", while logoPath below stays null when unset.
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
    // An unset switch goes out as true, so a reader cannot tell it from one turned on.
    storeInfo["cnpjEnabled"] = m_store.getBool(QStringLiteral("loja_cnpj_enabled")).value_or(true);
    out.member("storeInfo", std::move(storeInfo));

    // Null stands for an unset configuration. Text that does not parse throws, since writing null
    // for it would pass a damaged configuration off as an unset one.
    Json serviceFee = nullptr;
    if (const auto feeText = m_store.getString(prefkeys::serviceFeeConfig)) {
        auto decoded = json::parse(feeText->toStdString());
        if (!decoded)
            throw JsonReadError("service_fee_config_v1: not valid JSON");
        serviceFee = std::move(*decoded);
    }
    out.member("serviceFeeConfig", std::move(serviceFee));
    const auto terms = m_store.getInt(QStringLiteral("termsAcceptedAtMs"));
    // Null keeps an unset time apart from a stored 0.
    out.member("termsAcceptedAtMs", terms ? Json(*terms) : Json(nullptr));

    Json globals = Json::object();
    globals["enableStockControl"] = state.enableStockControl();
    globals["allowNegativeStock"] = state.allowNegativeStock();
    globals["minNegativeStock"] = state.minNegativeStock();
    globals["minNegativeWeightStock"] = state.minNegativeWeightStock();
    globals["allowDeleteOpenOrders"] = state.allowDeleteOpenOrders();
    globals["allowDeleteClosedOrders"] = state.allowDeleteClosedOrders();
    globals["hideCashScreen"] = state.hideCashScreen();
    globals["closedOrdersRetentionHours"] = state.closedOrdersRetentionHours();
    out.member("globals", std::move(globals));

    // Keys an older reader (the phone app's, an older copy) does not know and passes over, so "version" stays 1.
    m_log.log(QString::fromUtf8("Coletando configurações de impressão, caixa e garçons..."));
    // The cover path arrives through this loop, so the text writer's kept members are complete
    // only after it. The list belongs to the loop, which lets its values be moved out.
    for (auto& [key, value] : localSettingsMembers(state, m_store))
        out.member(key, std::move(value));
    // Nothing above awaits, so this co_return is what makes the function a coroutine; exceptions
    // thrown in the body then reach the caller through the task.
    co_return;
}

} // namespace mesavo::backup
