/*
 * Checks which stock flags a product gets from its own stock fields and the shop's settings, and
 * how the lowest allowed stock is worded. Each row of the first table sets up a product and
 * settings, and ProductStockState::of turns them into flags. The second test changes one product
 * step by step, so its order matters.
 */
#include "item_fixtures.h"

#include "items/product_stock_state.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

namespace mesavo::items_test::stock {

TEST(ItemProductStockState, FlagsFollowTheSettings)
{
    const struct {
        const char* name;
        bool control, tracking, negative;
        ProductSaleMode mode;
        int stock, threshold;
        // Without negative stock, 0 means sold out. With it, 0 raises no flag, -49 is negative,
        // and -50 is at the limit but no longer counted as negative. In these rows blocked is true
        // exactly when soldOut or atLimit is.
        bool soldOut, low, atLimit, neg, blocked;
    } cases[] = {
        {"control off", false, true, false, ProductSaleMode::unit, 0, 5, false, false, false, false, false},
        {"not tracked", true, false, false, ProductSaleMode::unit, 0, 5, false, false, false, false, false},
        {"sold out", true, true, false, ProductSaleMode::unit, 0, 0, true, false, false, false, true},
        {"one left", true, true, false, ProductSaleMode::unit, 1, 0, false, false, false, false, false},
        {"low at threshold", true, true, false, ProductSaleMode::unit, 5, 5, false, true, false, false, false},
        {"above threshold", true, true, false, ProductSaleMode::unit, 6, 5, false, false, false, false, false},
        {"no threshold", true, true, false, ProductSaleMode::unit, 1, 0, false, false, false, false, false},
        {"at minimum", true, true, true, ProductSaleMode::unit, -50, 0, false, false, true, false, true},
        {"one above minimum", true, true, true, ProductSaleMode::unit, -49, 0, false, false, false, true, false},
        {"negative allowed zero", true, true, true, ProductSaleMode::unit, 0, 0, false, false, false, false, false},
        {"grams at minimum", true, true, true, ProductSaleMode::weight, -1000, 0, false, false, true, false, true},
        {"grams above minimum", true, true, true, ProductSaleMode::weight, -999, 0, false, false, false, true, false},
        {"grams unit floor ignored", true, true, true, ProductSaleMode::weight, -50, 0, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        auto p = makeProduct(QStringLiteral("p"), QStringLiteral("P"));
        p.stockTracking = c.tracking;
        p.saleMode = c.mode;
        p.stock = c.stock;
        p.lowStockThreshold = c.threshold;
        // The last two values are the minimum in units and in grams. The sale mode picks one, so a
        // weight product at -50 is merely negative, far from its -1000.
        const StockSettings settings{c.control, c.negative, -50, -1000};
        const auto state = ProductStockState::of(p, settings);
        EXPECT_EQ(state.soldOut, c.soldOut) << c.name;
        EXPECT_EQ(state.low, c.low) << c.name;
        EXPECT_EQ(state.atLimit, c.atLimit) << c.name;
        EXPECT_EQ(state.negative, c.neg) << c.name;
        EXPECT_EQ(state.blocked(), c.blocked) << c.name;
    }
}

TEST(ItemProductStockState, ConfigurableAndLimitLabel)
{
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    auto p = makeProduct(QStringLiteral("p"), QStringLiteral("P"));
    // Default settings are enough here, as being configurable comes from the product: additional
    // categories or the pizza kind.
    EXPECT_FALSE(ProductStockState::of(p, {}).configurable);
    p.additionalCategoryIds = {QStringLiteral("extras")};
    EXPECT_TRUE(ProductStockState::of(p, {}).configurable);
    // Cleared so that the pizza kind alone has to make the product configurable.
    p.additionalCategoryIds.clear();
    p.kind = ProductKind::pizza;
    EXPECT_TRUE(ProductStockState::of(p, {}).configurable);

    const struct {
        ProductSaleMode mode;
        // Weight minimums are in grams and shown in kilograms with a decimal comma and no trailing
        // zeros: -1250 becomes "-1,25 kg". Unit minimums are shown as they are.
        int minimum;
        const char* label;
    } labels[] = {
        {ProductSaleMode::weight, -1000, "LIM -1 kg"},
        {ProductSaleMode::weight, -1250, "LIM -1,25 kg"},
        {ProductSaleMode::unit, -50, "LIM -50"},
    };
    for (const auto& c : labels) {
        p.saleMode = c.mode;
        EXPECT_EQ(l10n->uiLIM(stockMinimumLabel(p, c.minimum, *l10n)), QString::fromUtf8(c.label));
    }
}

} // namespace mesavo::items_test::stock
