/*
 * Checks how settings are read from and written to a preference store: defaults for absent keys,
 * fallbacks between keys, service fees by order type, the currency assumed for existing data, and
 * a price history with a damaged element. The tests write raw preference values and read them
 * through loadGlobals() or a bootstrap snapshot, or save and inspect the keys. Fees go one step
 * further, through a RuntimeStateStore that is given the loaded configuration.
 */
#include "state/store/global_settings.h"
#include "state/store/preference_keys.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace mesavo {
namespace {

class GlobalSettingsTest : public ::testing::Test {
protected:
    // Declared before the store because the store's path comes from it. Members are destroyed in
    // reverse, so the store is closed before its directory goes.
    test::TempDataDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
};

TEST_F(GlobalSettingsTest, FreshStoreGivesEveryDefault)
{
    EXPECT_EQ(loadGlobals(store), GlobalsData{});
    const auto snapshot = QCoro::waitFor(AppStatePreferencesService(store).loadBootstrapSnapshot());
    EXPECT_TRUE(snapshot.waiterPaymentsEnabled);
    EXPECT_FALSE(snapshot.serviceFeeConfig.has_value());
    EXPECT_FALSE(snapshot.businessCurrencyCode.has_value());
    EXPECT_FALSE(snapshot.appLocaleCode.has_value());
    EXPECT_TRUE(snapshot.priceHistory.isEmpty());
    RuntimeStateStore runtime;
    // Applying an absent configuration is allowed and results in a fee of 0.
    runtime.applyLoadedServiceFeeConfig(snapshot.serviceFeeConfig);
    EXPECT_EQ(runtime.getServiceFeeForOrderType(GenericOrderType::delivery), 0);
}

// While the weighed limit has no key of its own it takes the unit limit, -7; once written, its own
// -300 wins.
TEST_F(GlobalSettingsTest, WeighedLimitFallsBackToTheUnitLimit)
{
    store.setInt(prefkeys::minNegativeStock, -7);
    EXPECT_EQ(loadGlobals(store).minNegativeWeightStock, -7);
    store.setInt(prefkeys::minNegativeWeightStock, -300);
    EXPECT_EQ(loadGlobals(store).minNegativeWeightStock, -300);
}

// The text "true" is not converted to a boolean. The load throws and does not quietly fall back to
// the default.
TEST_F(GlobalSettingsTest, GlobalOfTheWrongTypeFailsTheLoad)
{
    store.setString(prefkeys::enableStockControl, QStringLiteral("true"));
    EXPECT_THROW(loadGlobals(store), PreferenceTypeError);
}

TEST_F(GlobalSettingsTest, SaveWritesEveryGlobalAndTheSetupMark)
{
    GlobalsData g;
    g.enableStockControl = true;
    g.closedOrdersRetentionHours = 12;
    // The completion time is stored as whole milliseconds since the epoch.
    saveGlobals(store, g, LocalDateTime::fromEpochMilliseconds(1700000000123));
    EXPECT_EQ(loadGlobals(store), g);
    EXPECT_EQ(store.getInt(prefkeys::setupWizardCompletedAt), 1700000000123);
    // Saving without a time removes the key, so an earlier mark does not survive.
    saveGlobals(store, g, std::nullopt);
    EXPECT_FALSE(store.contains(prefkeys::setupWizardCompletedAt));
}

TEST(ServiceFeeConfigTest, ModesAndByTypeEntries)
{
    struct Case { const char* text; GenericOrderType type; double expected; };
    // By type, a missing entry means 0 and not the global 5, and an unknown type name counts as
    // mesa, giving 4. Values of the wrong kind, such as the text "8" or a numeric mode, give 0 and
    // do not throw.
    const Case cases[] = {
        {R"({"mode":"porTipo","global":5,"byType":{"delivery":10}})", GenericOrderType::delivery, 10},
        {R"({"mode":"porTipo","global":5,"byType":{"delivery":10}})", GenericOrderType::mesa, 0},
        {R"({"mode":"global","global":8})", GenericOrderType::balcao, 8},
        {R"({"mode":"porTipo","byType":{"unknown":4}})", GenericOrderType::mesa, 4},
        {R"({"mode":"porTipo","byType":{"balcao":"x"}})", GenericOrderType::balcao, 0},
        {R"({"mode":3,"global":8})", GenericOrderType::mesa, 0},
        {R"({"mode":"global","global":"8"})", GenericOrderType::mesa, 0},
    };
    for (const auto& c : cases) {
        RuntimeStateStore runtime;
        runtime.applyLoadedServiceFeeConfig(json::parse(c.text));
        EXPECT_EQ(runtime.getServiceFeeForOrderType(c.type), c.expected) << c.text;
    }
}

TEST_F(GlobalSettingsTest, LegacyDataMeansBrazilianReais)
{
    AppStatePreferencesService service(store);
    EXPECT_FALSE(service.legacyBusinessCurrencyCode().has_value());
    // The key only has to be present: even an empty order list marks the store as having earlier
    // data, and the currency becomes BRL.
    store.setStringList(prefkeys::genericOrders, {});
    EXPECT_EQ(QCoro::waitFor(service.loadBootstrapSnapshot()).businessCurrencyCode, QStringLiteral("BRL"));
    // A stored code takes precedence over that assumption and is converted to upper case.
    store.setString(prefkeys::businessCurrencyCode, QStringLiteral("usd"));
    EXPECT_EQ(QCoro::waitFor(service.loadBootstrapSnapshot()).businessCurrencyCode, QStringLiteral("USD"));
}

TEST_F(GlobalSettingsTest, PriceHistoryKeepsTheElementsBeforeABadOne)
{
    // The second element has only an id, so reading stops there. The third is well formed but is
    // left out of the snapshot too.
    store.setString(prefkeys::priceHistory,
                    QStringLiteral(R"([{"id":"h1","productId":"p","oldPrice":1.0,"newPrice":2.0,"changedAt":"2025-03-07T10:00:00.000"},)"
                                   R"({"id":"h2"},{"id":"h3","productId":"p","oldPrice":1.0,"newPrice":2.0,"changedAt":"2025-03-07T10:00:00.000"}])"));
    const auto snapshot = QCoro::waitFor(AppStatePreferencesService(store).loadBootstrapSnapshot());
    ASSERT_EQ(snapshot.priceHistory.size(), 1);
    EXPECT_EQ(snapshot.priceHistory[0].id, QStringLiteral("h1"));
    // This is a different instance from the one that loaded the snapshot, so the elements that
    // were not read can only be kept by looking at the store again.
    AppStatePreferencesService service(store);
    service.savePriceHistory(snapshot.priceHistory);
    const auto stored = json::parse(store.getString(prefkeys::priceHistory)->toStdString());
    ASSERT_EQ(stored->size(), 3u); // nothing after the bad element is lost
    EXPECT_EQ((*stored)[1], Json::parse(R"({"id":"h2"})"));
    // After an explicit removal the unread elements must not come back: saving an empty history
    // then writes just an empty array.
    service.removePriceHistory();
    service.savePriceHistory({});
    EXPECT_EQ(store.getString(prefkeys::priceHistory), QStringLiteral("[]"));
}

} // namespace
} // namespace mesavo
