/*
 * Gives the payment tests one common setting: a pt_BR locale, BRL money, and small builders for
 * orders and order lines. A test takes a shared order from one builder and passes the lines beside
 * it, so prices come from the lines and charges from the order.
 */
#pragma once

#include "l10n/app_localizations_lookup.h"
#include "models/currency_format.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "payments/payments_sheet_model.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace mesavo::test {

// An order of plain lines, pt_BR texts and the store's BRL money format.
class PaymentsModelFixture : public ::testing::Test {
protected:
    // Declared before l10n and brl, so both scopes exist while those are initialised and outlive
    // them at destruction.
    ScopedLocale locale{QStringLiteral("pt_BR")};
    ScopedCurrency currency{QStringLiteral("BRL")};
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    CurrencyFormat brl = currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL"));

    PaymentsMoneyFormat money() const { return {brl, QStringLiteral("pt_BR"), QStringLiteral("R$ ")}; }

    // The service fee is a percentage, the other two are amounts: order(8, 10, 5) on items of 100
    // makes 100 + 10 + 8 - 5 = 113.
    static GenericOrderPtr order(double deliveryFee = 0, double serviceFeePercent = 0, double discount = 0)
    {
        auto o = std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa);
        o->deliveryFee = deliveryFee;
        o->serviceFeePercent = serviceFeePercent;
        o->discountValue = discount;
        return o;
    }
    static GenericOrderItem line(double unitPrice, int quantity = 1, const QString& productId = QStringLiteral("p1"))
    {
        GenericOrderItem item;
        item.productId = productId;
        item.quantity = quantity;
        item.unitPrice = unitPrice;
        return item;
    }
};

} // namespace mesavo::test
