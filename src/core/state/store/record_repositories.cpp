/*
 * Loads and saves small collections through the preference store: cash sessions as a list of JSON
 * texts, the others as one JSON array in a single text value. A load returns the readable records
 * and puts unreadable elements in a KeptElements object shared by the repositories over the same
 * store. The next save appends those after the records it is given, so a collection has to be
 * loaded before it is saved. Payment methods take no part in this: they are plain names with
 * defaults to fall back on.
 */
#include "state/store/record_repositories.h"

#include "models/localization_preferences.h"
#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"
#include "state/state_trace.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <vector>

namespace mesavo {

namespace {

// Unreadable elements per key, as stored, until the next save writes them back.
struct KeptElements {
    QHash<QString, QStringList> texts; // list-of-texts values
    QHash<QString, std::vector<Json>> json; // JSON-list values
};

// The store owns the object, so the reference outlives the temporary shared_ptr and stays valid as
// long as the store does. Two repositories over one store see the same kept elements.
KeptElements& kept(PreferenceStore& store) { return *store.sharedState<KeptElements>(); }

void traceKept(const QString& key, qsizetype position, const char* failure)
{
    appTrace(QStringLiteral("[Repositorio] Erro ao ler %1 na posicao %2: %3 (mantido como esta)")
                 .arg(key).arg(position).arg(QString::fromUtf8(failure)));
}

// Reads a JSON list value; each object element through read (which may throw JsonReadError). Non-object
// and unreadable elements are kept. None when the value is absent, empty or not a list.
template <typename T, typename Read>
std::optional<QList<T>> readJsonList(PreferenceStore& store, const QString& key, Read read)
{
    // Cleared before reading, so loading twice does not keep an element twice. The reference
    // points into a QHash and must not be used after another key is inserted.
    auto& keep = kept(store).json[key];
    keep.clear();
    const auto text = store.getString(key);
    if (!text || text->isEmpty())
        return std::nullopt;
    auto value = json::parse(text->toStdString());
    // None here differs from an empty list: ProductionSectorRepository::load falls back to its
    // defaults on none, but accepts a stored [].
    if (!value || !value->is_array())
        return std::nullopt;
    QList<T> result;
    qsizetype position = 0;
    for (const Json& element : *value) {
        if (element.is_object()) {
            // Each element has its own try: of three elements with a bad second one, the first and
            // third are returned and the second is kept, logged with position 1.
            try {
                result.append(read(element));
            } catch (const std::exception& e) {
                traceKept(key, position, e.what());
                keep.push_back(element);
            }
        } else {
            keep.push_back(element);
        }
        ++position;
    }
    return result;
}

// The kept elements go after the readable ones and stay in memory, since the caller's next list
// will not contain them either; clearing them here would lose them at the second save.
void writeJsonList(PreferenceStore& store, const QString& key, Json list)
{
    for (const Json& element : kept(store).json.value(key))
        list.push_back(element);
    store.setString(key, QString::fromStdString(list.dump()));
}

// Only fills the batch; the kept elements are dropped by the returned function. Were they dropped
// here, a failed commit would leave the old value stored with nothing to write its unreadable
// elements back. The store is captured by reference and must outlive the function.
std::function<void()> addJsonListReplacement(PreferenceStore& store, PreferenceBatch& batch, const QString& key,
                                             const Json& list)
{
    batch.setString(key, QString::fromStdString(list.dump()));
    return [&store, key] { kept(store).json.remove(key); };
}

} // namespace

// --- cash sessions ---

QList<CashSession> CashSessionsRepository::load()
{
    auto& keep = kept(m_store).texts[prefkeys::cashSessions];
    keep.clear();
    QList<CashSession> result;
    const auto texts = m_store.getStringList(prefkeys::cashSessions).value_or(QStringList());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto value = json::parse(texts[i].toStdString());
        try {
            // Text that is not JSON and JSON that is not an object take the same path as a failed
            // fromJson: logged, and kept as the original text.
            if (!value || !value->is_object())
                throw JsonReadError("not an object");
            result.append(CashSession::fromJson(*value));
        } catch (const std::exception& e) {
            traceKept(prefkeys::cashSessions, i, e.what());
            keep << texts[i];
        }
    }
    return result;
}

void CashSessionsRepository::save(const QList<CashSession>& sessions)
{
    PreferenceBatch batch;
    addToBatch(batch, sessions);
    m_store.commit(batch);
}

void CashSessionsRepository::addToBatch(PreferenceBatch& batch, const QList<CashSession>& sessions)
{
    // Checked before anything is added, so a refused save leaves the batch as it was. save() goes
    // through here and is refused in the same way.
    collectionWriteGuard(m_store).check(prefkeys::cashSessions);
    QStringList texts;
    texts.reserve(sessions.size());
    for (const auto& session : sessions)
        texts << QString::fromStdString(session.toJson().dump());
    // With A and C readable and B not, the list written is A, C, B: a kept element moves behind
    // the others but its text is unchanged.
    texts << kept(m_store).texts.value(prefkeys::cashSessions);
    batch.setStringList(prefkeys::cashSessions, texts);
}

// Unlike addToBatch, this neither asks the write guard nor appends kept elements, because the new
// list takes the place of everything stored.
std::function<void()> CashSessionsRepository::addReplacementToBatch(PreferenceBatch& batch,
                                                                   const QList<CashSession>& sessions)
{
    QStringList texts;
    texts.reserve(sessions.size());
    for (const auto& session : sessions)
        texts << QString::fromStdString(session.toJson().dump());
    batch.setStringList(prefkeys::cashSessions, texts);
    return [store = &m_store] { kept(*store).texts.remove(prefkeys::cashSessions); };
}

void CashSessionsRepository::removeAll()
{
    // Without this the next save would bring the unreadable sessions back into a store that was
    // just emptied of them.
    kept(m_store).texts.remove(prefkeys::cashSessions);
    m_store.remove(prefkeys::cashSessions);
}

// --- payment methods ---

QStringList PaymentMethodsRepository::defaultMethodsForCurrency(const QString& currencyCode)
{
    if (currencyCode.toUpper() == QLatin1String("BRL"))
        return {QStringLiteral("Dinheiro"), QStringLiteral("Pix"), QStringLiteral("Credito"), QStringLiteral("Debito")};
    return {QStringLiteral("Dinheiro"), QStringLiteral("Credito"), QStringLiteral("Debito")};
}

QString PaymentMethodsRepository::currentCurrencyCode()
{
    return LocalizationPreferences::effectiveCurrencyCode();
}

QString PaymentMethodsRepository::methodKey(const QString& name)
{
    // Lower case comes first because the replacements below look for lower-case letters only.
    // "Crédito" and "CREDITO" both give "credito".
    QString key = name.trimmed().toLower();
    // An é whose UTF-8 bytes were read as Latin-1 shows as Ã©, which toLower has turned into ã©:
    // "CrÃ©dito" becomes "crã©dito" and then "credito".
    key.replace(QString::fromUtf8("\u00e3\u00a9"), QStringLiteral("e"));
    key.replace(QString::fromUtf8("\u00e9"), QStringLiteral("e"));
    return key;
}

QStringList PaymentMethodsRepository::load(const std::optional<QString>& currencyCode)
{
    const QStringList defaults = defaultMethodsForCurrency(currencyCode.value_or(currentCurrencyCode()));
    const auto text = m_store.getString(prefkeys::paymentMethods);
    if (!text || text->isEmpty())
        return defaults;
    auto value = json::parse(text->toStdString());
    if (!value || !value->is_array())
        return defaults;
    QStringList names;
    for (const Json& element : *value) {
        // Skipped elements are not put among the kept ones, so the next save leaves them out.
        if (!element.is_object())
            continue;
        const QString name = json::textFormOr(element, "name").trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    // A list with no usable name counts as no list, so saving an empty selection reads back as the
    // defaults.
    return names.isEmpty() ? defaults : names;
}

void PaymentMethodsRepository::save(const QStringList& names)
{
    PreferenceBatch batch;
    addToBatch(batch, names);
    m_store.commit(batch);
}

void PaymentMethodsRepository::addToBatch(PreferenceBatch& batch, const QStringList& names)
{
    Json list = Json::array();
    QSet<QString> seen;
    for (const QString& name : names) {
        if (seen.contains(name))
            continue;
        seen.insert(name);
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        list.push_back(Json{{"name", json::utf8(trimmed)}});
    }
    batch.setString(prefkeys::paymentMethods, QString::fromStdString(list.dump()));
}

// --- customers, couriers, team ---

QList<Customer> CustomerPersistence::load()
{
    return readJsonList<Customer>(m_store, prefkeys::customers, [](const Json& j) { return Customer::fromMap(j); })
        .value_or(QList<Customer>());
}

std::function<void()> CustomerPersistence::addReplacementToBatch(PreferenceBatch& batch, const QList<Customer>& customers)
{
    Json list = Json::array();
    for (const auto& e : customers)
        list.push_back(e.toMap());
    return addJsonListReplacement(m_store, batch, prefkeys::customers, list);
}

void CustomerPersistence::save(const QList<Customer>& customers)
{
    Json list = Json::array();
    for (const auto& c : customers)
        list.push_back(c.toMap());
    writeJsonList(m_store, prefkeys::customers, std::move(list));
}

QList<DeliveryCourier> DeliveryCourierPersistence::load()
{
    auto couriers = readJsonList<DeliveryCourier>(m_store, prefkeys::deliveryCouriers,
                                                  [](const Json& j) { return DeliveryCourier::fromJson(j); })
                        .value_or(QList<DeliveryCourier>());
    // A courier that was read but has an empty id is not among the kept elements; dropped here, it
    // is also missing from the next save of this list.
    couriers.removeIf([](const DeliveryCourier& c) { return c.id.isEmpty(); });
    return couriers;
}

std::function<void()> DeliveryCourierPersistence::addReplacementToBatch(PreferenceBatch& batch, const QList<DeliveryCourier>& couriers)
{
    Json list = Json::array();
    for (const auto& e : couriers)
        list.push_back(e.toJson());
    return addJsonListReplacement(m_store, batch, prefkeys::deliveryCouriers, list);
}

void DeliveryCourierPersistence::save(const QList<DeliveryCourier>& couriers)
{
    Json list = Json::array();
    for (const auto& c : couriers)
        list.push_back(c.toJson());
    writeJsonList(m_store, prefkeys::deliveryCouriers, std::move(list));
}

QList<WaiterCommissionMember> WaiterCommissionRepository::load()
{
    auto members = readJsonList<WaiterCommissionMember>(m_store, prefkeys::waiterCommissionMembers,
                                                        [](const Json& j) { return WaiterCommissionMember::fromJson(j); })
                       .value_or(QList<WaiterCommissionMember>());
    members.removeIf([](const WaiterCommissionMember& m) { return m.id.isEmpty() || m.name.trimmed().isEmpty(); });
    return members;
}

std::function<void()> WaiterCommissionRepository::addReplacementToBatch(PreferenceBatch& batch,
                                                                     const QList<WaiterCommissionMember>& members)
{
    Json list = Json::array();
    for (const auto& m : members)
        list.push_back(m.toJson());
    return addJsonListReplacement(m_store, batch, prefkeys::waiterCommissionMembers, list);
}

void WaiterCommissionRepository::addToBatch(PreferenceBatch& batch, const QList<WaiterCommissionMember>& members)
{
    Json list = Json::array();
    for (const auto& m : members)
        list.push_back(m.toJson());
    // These stay in memory after the batch is built, so a commit that fails loses nothing and a
    // later save writes them again.
    for (const Json& element : kept(m_store).json.value(prefkeys::waiterCommissionMembers))
        list.push_back(element);
    batch.setString(prefkeys::waiterCommissionMembers, QString::fromStdString(list.dump()));
}

void WaiterCommissionRepository::save(const QList<WaiterCommissionMember>& members)
{
    Json list = Json::array();
    for (const auto& m : members)
        list.push_back(m.toJson());
    writeJsonList(m_store, prefkeys::waiterCommissionMembers, std::move(list));
}

// --- production sectors ---

QList<ProductionSector> ProductionSectorRepository::defaultSectors()
{
    return {ProductionSector{QStringLiteral("kitchen"), QStringLiteral("Cozinha"), 0, true},
            ProductionSector{QStringLiteral("beverages"), QStringLiteral("Bebidas"), 1, true}};
}

QList<ProductionSector> ProductionSectorRepository::load()
{
    auto sectors = readJsonList<ProductionSector>(m_store, prefkeys::productionSectors,
                                                  [](const Json& j) { return ProductionSector::fromJson(j); });
    // Only a missing, empty or non-list value gives the defaults. A stored list whose sectors are
    // all unreadable or dropped below gives an empty result.
    if (!sectors)
        return defaultSectors();
    sectors->removeIf([](const ProductionSector& s) { return s.id.isEmpty() || s.name.trimmed().isEmpty(); });
    // Stable, so sectors with equal sortOrder keep their stored order: K(1), B(0), S(1) becomes B,
    // K, S.
    std::stable_sort(sectors->begin(), sectors->end(),
                     [](const ProductionSector& a, const ProductionSector& b) { return a.sortOrder < b.sortOrder; });
    return *sectors;
}

std::function<void()> ProductionSectorRepository::addReplacementToBatch(PreferenceBatch& batch, const QList<ProductionSector>& sectors)
{
    Json list = Json::array();
    for (const auto& e : sectors)
        list.push_back(e.toJson());
    return addJsonListReplacement(m_store, batch, prefkeys::productionSectors, list);
}

void ProductionSectorRepository::save(const QList<ProductionSector>& sectors)
{
    Json list = Json::array();
    for (const auto& s : sectors)
        list.push_back(s.toJson());
    writeJsonList(m_store, prefkeys::productionSectors, std::move(list));
}

} // namespace mesavo
