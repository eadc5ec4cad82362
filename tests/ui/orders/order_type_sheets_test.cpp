/*
 * Opens the two small sheets of order creation, one for the table label and one for the order
 * type, and checks what each shows and answers. A coroutine per sheet stores the answer in a
 * fixture member whose outer optional tells that the sheet has closed and whose inner one holds
 * the value, if one was given. Members are reset before a sheet is opened again, so an old answer
 * cannot pass for a new one.
 */
#include "orders_ui_fixture.h"

#include "kit/icon_label.h"
#include "orders/creation/order_type_sheets.h"

namespace mesavo::ui::test {
namespace {

class OrderTypeSheetsTest : public OrdersUiFixture {
protected:
    QDialog* openLabel(std::optional<QString> current)
    {
        // Passed as parameters and not captured, because the closure is destroyed while the
        // coroutine is still waiting.
        [](QWidget* parent, const AppLocalizations& texts, std::optional<QString> c,
           std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
            *out = co_await TableLabelSheet::open(parent, texts, std::move(c));
        }(&host, *l10n, std::move(current), &label);
        settle();
        return dialog(QStringLiteral("table-label-sheet"));
    }
    QDialog* openType(GenericOrderType current)
    {
        [](QWidget* parent, const AppLocalizations& texts, GenericOrderType c,
           std::optional<std::optional<GenericOrderType>>* out) -> QCoro::Task<> {
            *out = co_await OrderTypePickerSheet::open(parent, texts, c);
        }(&host, *l10n, current, &chosen);
        settle();
        return dialog(QStringLiteral("order-type-picker"));
    }

    std::optional<std::optional<QString>> label;
    std::optional<std::optional<GenericOrderType>> chosen;
};

TEST_F(OrderTypeSheetsTest, TableLabelOkOnlyForNonBlankText)
{
    auto* d = openLabel(QStringLiteral("12"));
    ASSERT_NE(d, nullptr);
    auto* ok = d->findChild<QAbstractButton*>(QStringLiteral("table-label-ok"));
    auto* field = d->findChild<QLineEdit*>(QStringLiteral("table-label-field"));
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    EXPECT_TRUE(ok->isEnabled());
    // Blank text counts as no label, so the button is disabled.
    type(d, QStringLiteral("table-label-field"), QStringLiteral("   "));
    EXPECT_FALSE(ok->isEnabled());
    // Enter reaches the field without going through the button, so the blank check has to hold on
    // this path too: the sheet must stay unanswered.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_FALSE(label.has_value());
    // The answer is trimmed: "  7A " comes back as "7A".
    type(d, QStringLiteral("table-label-field"), QStringLiteral("  7A "));
    press(d, QStringLiteral("table-label-ok"));
    ASSERT_TRUE(label && *label);
    EXPECT_EQ(**label, QStringLiteral("7A"));

    // Both ways of leaving must finish the coroutine with an empty inner value. The sheet is
    // opened without a current label here, which has to give an empty field.
    for (const char* close : {"table-label-cancel", "table-label-close"}) {
        label.reset();
        d = openLabel(std::nullopt);
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("table-label-field"))->text(), QString());
        press(d, QString::fromUtf8(close));
        ASSERT_TRUE(label);
        EXPECT_FALSE(label->has_value());
    }
}

TEST_F(OrderTypeSheetsTest, TypePickerShowsTheCurrentTypeSelected)
{
    auto* d = openType(GenericOrderType::balcao);
    ASSERT_NE(d, nullptr);
    // Exactly one tile is selected, and its trailing icon changes with it from the chevron to the
    // check mark.
    for (const auto& [name, selected] : {std::pair{"mesa", false}, std::pair{"balcao", true}, std::pair{"delivery", false}}) {
        SCOPED_TRACE(name);
        auto* tile = d->findChild<OrderTypeOptionTile*>(QStringLiteral("order-type-option-") + QLatin1String(name));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->isSelectedTile(), selected);
        EXPECT_EQ(tile->trailingIcon()->icon(), selected ? MaterialIcon::checkCircle : MaterialIcon::chevronRight);
    }
    // Pressing the type that is already selected still answers with it, so the caller can tell
    // this from a dismissal.
    press(d, QStringLiteral("order-type-option-balcao"));
    ASSERT_TRUE(chosen && *chosen);
    EXPECT_EQ(**chosen, GenericOrderType::balcao);
    // Reset so that the earlier balcao answer is not read as the result of the second sheet.
    chosen.reset();
    d = openType(GenericOrderType::balcao);
    press(d, QStringLiteral("order-type-option-delivery"));
    EXPECT_EQ(**chosen, GenericOrderType::delivery);
}

} // namespace
} // namespace mesavo::ui::test
