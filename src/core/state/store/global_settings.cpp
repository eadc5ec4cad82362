/*
 * Moves the global settings, the service fee, the price history, the language and the currency
 * between the preference store and memory. Loading fills in a default for a missing value and sets
 * aside history elements it cannot read; that remainder is shared through the store, so a save
 * from another service object over the same store still writes it back. The add...ToBatch
 * functions only queue values, letting a caller combine several groups in one commit, while the
 * save functions commit or write at once. The history must be loaded before it is saved, or the
 * remainder is not yet known.
 */
#include "state/store/global_settings.h"

#include "models/localization_preferences.h"
#include "state/async_support.h"
#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"
#include "state/state_trace.h"

namespace mesavo {

namespace {
// Price-history elements from the first unreadable one on: reading stops there, and they are written back
// after the history at the next save so the stored history never shrinks.
struct KeptPriceHistory {
    // Filled by loadBootstrapSnapshot, appended by addPriceHistoryToBatch, and emptied when the
    // history is replaced or removed.
    std::vector<Json> elements;
};

// Saturates instead of wrapping: a stored 3000000000 becomes 2147483647.
int toIntClamped(qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); }

// Absent, empty, unparsable and non-object text all give none, which applyLoadedServiceFeeConfig
// takes as the plain reset.
std::optional<Json> decodeObjectText(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    auto value = json::parse(text->toStdString());
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}
} // namespace

GlobalsData GlobalsData::from(const RuntimeStateStore& r)
{
    // While a host's menu is shown, the desktop's own stock settings are the ones stored.
    const auto& own = r.settingsBeforeInjection;
    // The values are positional and neighbours share a type, so a changed order would swap
    // settings without a compile error.
    return GlobalsData{own ? own->enableStockControl : r.enableStockControl,
                       own ? own->allowNegativeStock : r.allowNegativeStock,
                       own ? own->minNegativeStock : r.minNegativeStock,
                       own ? own->minNegativeWeightStock : r.minNegativeWeightStock,
                       r.allowDeleteOpenOrders, r.allowDeleteClosedOrders, r.hideCashScreen,
                       r.closedOrdersRetentionHours};
}

GlobalsData loadGlobals(const PreferenceStore& store)
{
    using namespace prefkeys;
    GlobalsData g;
    g.enableStockControl = store.getBool(enableStockControl).value_or(false);
    g.allowNegativeStock = store.getBool(allowNegativeStock).value_or(false);
    const auto minUnits = store.getInt(minNegativeStock);
    g.minNegativeStock = toIntClamped(minUnits.value_or(-50));
    // A missing weight limit takes the stored unit limit before its own default: with units at -20
    // and no weight key the result is -20, and with neither key it is -1000.
    g.minNegativeWeightStock = toIntClamped(store.getInt(minNegativeWeightStock).value_or(minUnits.value_or(-1000)));
    g.allowDeleteOpenOrders = store.getBool(allowDeleteOpenOrders).value_or(false);
    g.allowDeleteClosedOrders = store.getBool(allowDeleteClosedOrders).value_or(false);
    g.hideCashScreen = store.getBool(hideCashScreen).value_or(false);
    g.closedOrdersRetentionHours = toIntClamped(store.getInt(closedOrdersRetentionHours).value_or(3));
    return g;
}

// No time removes the key instead of leaving the old one, so a setup marked as completed can be
// unmarked.
static void addOperationalFlags(PreferenceBatch& batch, const std::optional<LocalDateTime>& at)
{
    if (at)
        batch.setInt(prefkeys::setupWizardCompletedAt, at->toEpochMilliseconds());
    else
        batch.remove(prefkeys::setupWizardCompletedAt);
}

void saveGlobals(PreferenceStore& store, const GlobalsData& g, const std::optional<LocalDateTime>& setupCompletedAt)
{
    PreferenceBatch batch;
    addGlobalsToBatch(batch, g, setupCompletedAt);
    store.commit(batch);
}

void addGlobalsToBatch(PreferenceBatch& batch, const GlobalsData& g, const std::optional<LocalDateTime>& setupCompletedAt)
{
    using namespace prefkeys;
    batch.setBool(enableStockControl, g.enableStockControl);
    batch.setBool(allowNegativeStock, g.allowNegativeStock);
    batch.setInt(minNegativeStock, g.minNegativeStock);
    batch.setInt(minNegativeWeightStock, g.minNegativeWeightStock);
    batch.setBool(allowDeleteOpenOrders, g.allowDeleteOpenOrders);
    batch.setBool(allowDeleteClosedOrders, g.allowDeleteClosedOrders);
    batch.setInt(closedOrdersRetentionHours, g.closedOrdersRetentionHours);
    batch.setBool(hideCashScreen, g.hideCashScreen);
    addOperationalFlags(batch, setupCompletedAt);
}

// Writes the setup time alone, leaving the stored stock, deletion and retention settings as they
// are.
void saveOperationalFlags(PreferenceStore& store, const std::optional<LocalDateTime>& setupCompletedAt)
{
    PreferenceBatch batch;
    addOperationalFlags(batch, setupCompletedAt);
    store.commit(batch);
}

std::optional<QString> AppStatePreferencesService::legacyBusinessCurrencyCode() const
{
    using namespace prefkeys;
    // One of these keys is enough to mark a store that already holds data, and only its presence
    // counts, not its value.
    for (const QString& key : {productsFull, productStockMap, genericOrders, cashSessions, storeName, setupWizardCompletedAt})
        if (m_store.contains(key))
            return QStringLiteral("BRL");
    return std::nullopt;
}

// The store must outlive this coroutine, which goes on using it after each suspension.
QCoro::Task<AppStatePreferencesSnapshot> AppStatePreferencesService::loadBootstrapSnapshot()
{
    using namespace prefkeys;
    // Nothing of this object is used after the first suspension: a caller may await a temporary service.
    PreferenceStore& store = m_store;
    AppStatePreferencesSnapshot s;
    const auto feeText = store.getString(serviceFeeConfig);
    if (feeText && !feeText->isEmpty()) {
        // Named, not a temporary: this compiler mishandles temporaries with captures inside co_await.
        const QString text = *feeText;
        auto decode = [text] { return decodeObjectText(text); };
        auto task = runOffThread(decode);
        s.serviceFeeConfig = co_await task;
    }
    if (const auto ms = store.getInt(setupWizardCompletedAt))
        s.setupWizardCompletedAt = LocalDateTime::fromEpochMilliseconds(*ms);
    // Goes through a new service built on the local reference, because this object may be gone
    // after the wait above.
    s.legacyBusinessCurrencyCode = AppStatePreferencesService(store).legacyBusinessCurrencyCode();
    const auto historyText = store.getString(priceHistory);
    if (historyText && !historyText->isEmpty()) {
        const QString text = *historyText;
        auto parse = [text] { return json::parse(text.toStdString()); };
        auto task = runOffThread(parse);
        auto decoded = co_await task;
        auto& kept = store.sharedState<KeptPriceHistory>()->elements;
        // Drops the remainder of an earlier load, which the next save would otherwise append a
        // second time.
        kept.clear();
        if (decoded && decoded->is_array()) {
            LoopYielder yielder(25);
            for (qsizetype i = 0; i < qsizetype(decoded->size()); ++i) {
                const Json& element = (*decoded)[size_t(i)];
                if (element.is_object()) {
                    try {
                        s.priceHistory.append(PriceHistory::fromJson(element));
                    } catch (const std::exception& e) {
                        appTrace(QStringLiteral("[AppState] Erro ao ler historico de precos na posicao %1: %2 (mantido)")
                                     .arg(i).arg(QString::fromUtf8(e.what())));
                        // With five elements and a failure at index 2, memory gets 0 and 1 while
                        // 2, 3 and 4 are kept as raw JSON, including any later ones that would
                        // have been readable.
                        kept.assign(decoded->begin() + i, decoded->end());
                        break;
                    }
                }
                if (yielder.due(i))
                    co_await yieldToEventLoop();
            }
        }
    }
    s.waiterPaymentsEnabled = store.getBool(waiterPaymentsEnabled).value_or(true);
    s.appLocaleCode = LocalizationPreferences::normalizeLocaleCode(store.getString(appLocaleCode));
    // A stored "auto" counts as present and skips the legacy rule. Without the key, a store with
    // data yields BRL for this snapshot and nothing is written, while an empty store gets "auto"
    // written.
    if (store.contains(businessCurrencyCode)) {
        s.businessCurrencyCode = LocalizationPreferences::normalizeCurrencyCode(store.getString(businessCurrencyCode));
    } else {
        s.businessCurrencyCode = s.legacyBusinessCurrencyCode;
        // A fresh store follows the machine from now on: written before its first day leaves data behind,
        // which would read as an old store in reais at the next start.
        if (!s.businessCurrencyCode)
            store.setString(businessCurrencyCode, LocalizationPreferences::automaticCode());
    }
    co_return s;
}

void AppStatePreferencesService::savePriceHistory(const QList<PriceHistory>& history)
{
    PreferenceBatch batch;
    addPriceHistoryToBatch(batch, history);
    m_store.commit(batch);
}

void AppStatePreferencesService::addPriceHistoryToBatch(PreferenceBatch& batch, const QList<PriceHistory>& history)
{
    // Checked before anything is queued, so a refusal throws with the batch unchanged.
    collectionWriteGuard(m_store).check(prefkeys::priceHistory);
    Json list = Json::array();
    for (const auto& entry : history)
        list.push_back(entry.toJson());
    // Kept elements follow the history in memory, so entries added since the load are stored ahead
    // of them.
    for (const auto& element : m_store.sharedState<KeptPriceHistory>()->elements)
        list.push_back(element);
    batch.setString(prefkeys::priceHistory, QString::fromStdString(list.dump()));
}

// Queues the given history as the whole stored value, without the write guard and without the kept
// elements. The caller runs the returned function once the batch is committed; until then the kept
// elements stay available to an ordinary save, should the commit fail. It captures the store and
// not this service, so it may outlive the service but not the store.
std::function<void()> AppStatePreferencesService::addPriceHistoryReplacementToBatch(PreferenceBatch& batch,
                                                                                   const QList<PriceHistory>& history)
{
    Json list = Json::array();
    for (const auto& entry : history)
        list.push_back(entry.toJson());
    batch.setString(prefkeys::priceHistory, QString::fromStdString(list.dump()));
    return [store = &m_store] { store->sharedState<KeptPriceHistory>()->elements.clear(); };
}

void AppStatePreferencesService::saveServiceFeeConfig(const Json& config)
{
    PreferenceBatch batch;
    addServiceFeeConfigToBatch(batch, config);
    m_store.commit(batch);
}

void AppStatePreferencesService::addServiceFeeConfigToBatch(PreferenceBatch& batch, const Json& config)
{
    batch.setString(prefkeys::serviceFeeConfig, QString::fromStdString(config.dump()));
}

void AppStatePreferencesService::saveWaiterPaymentsEnabled(bool enabled)
{
    m_store.setBool(prefkeys::waiterPaymentsEnabled, enabled);
}

void AppStatePreferencesService::saveAppLocaleCode(const std::optional<QString>& code)
{
    // No code removes the key, unlike the currency, where an absent key has a meaning of its own.
    if (code)
        m_store.setString(prefkeys::appLocaleCode, *code);
    else
        m_store.remove(prefkeys::appLocaleCode);
}

void AppStatePreferencesService::saveBusinessCurrencyCode(const std::optional<QString>& code)
{
    // "Automático" is kept as "auto": an absent key on a store with data means an old store in reais.
    m_store.setString(prefkeys::businessCurrencyCode, code.value_or(LocalizationPreferences::automaticCode()));
}

void AppStatePreferencesService::removePriceHistory()
{
    // Without this the next history save would write the kept elements back into the removed key.
    m_store.sharedState<KeptPriceHistory>()->elements.clear();
    m_store.remove(prefkeys::priceHistory);
}

} // namespace mesavo
