/*
 * Opens the customer form as a desktop dialog or as a sheet, works it through its named widgets
 * and checks what it hands back. A coroutine waits for the form and writes its result into the
 * fixture, so a test can act while the form is still open. An accepted save is followed by a short
 * pause before the form closes, so tests wait that out before they read the result. Refused saves
 * leave the result unset.
 */
#include "orders_ui_fixture.h"

#include "models/clock.h"
#include "orders/creation/customer_form_sheet.h"

namespace mesavo::ui::test {
namespace {

class CustomerFormSheetTest : public OrdersUiFixture {
protected:
    QDialog* open(std::optional<Customer> customer, bool desktop = true)
    {
        CustomerFormSheet::Args args;
        args.desktop = desktop;
        args.customer = std::move(customer);
        args.localeName = QStringLiteral("pt_BR");
        args.prefix = prefix();
        // The lambda captures nothing and takes its arguments as parameters, which are kept in the
        // coroutine frame; captures would die with the temporary lambda at the first suspension.
        // `texts` and `out` still refer to fixture members, so these must live until the form is
        // closed.
        [](QWidget* parent, const AppLocalizations& texts, CustomerFormSheet::Args a,
           std::optional<std::optional<Customer>>* out) -> QCoro::Task<> {
            *out = co_await CustomerFormSheet::open(parent, texts, std::move(a));
        }(&host, *l10n, std::move(args), &answer);
        settle();
        return dialog(desktop ? QStringLiteral("desktop-customer-form") : QStringLiteral("customer-form-sheet"));
    }
    static Customer stored(double fee)
    {
        Customer c;
        c.id = QStringLiteral("c7");
        c.name = QStringLiteral("Ana");
        c.address = QStringLiteral("Rua A");
        c.number = QStringLiteral("12");
        c.phone = QStringLiteral("(11) 2222-3333");
        c.defaultDeliveryFee = fee;
        return c;
    }
    // A missing label and a hidden one both give an empty string, so empty means that no message
    // is showing.
    static QString error(QDialog* d, const char* field)
    {
        auto* label = d->findChild<QLabel*>(QStringLiteral("customer-form-%1-error").arg(QLatin1String(field)));
        return label && label->isVisible() ? label->text() : QString();
    }

    // Three states: outer empty while the form is open, outer set with an empty inner value when
    // it closed without a customer, and both set when a customer was handed over.
    std::optional<std::optional<Customer>> answer;
};

TEST_F(CustomerFormSheetTest, EmptySubmitShowsTheThreeRequiredMessages)
{
    auto* d = open(std::nullopt);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size(), QSize(760, 570));
    press(d, QStringLiteral("desktop-customer-save"));
    QTest::qWait(200);
    EXPECT_EQ(error(d, "name"), QStringLiteral("Informe o nome"));
    EXPECT_EQ(error(d, "address"), QString::fromUtf8("Informe o endereço"));
    EXPECT_EQ(error(d, "number"), QString::fromUtf8("Informe o número"));
    EXPECT_EQ(error(d, "fee"), QString());
    EXPECT_FALSE(answer.has_value());
    // A refused save leaves the button usable, so the user can correct the fields and try again.
    EXPECT_TRUE(d->findChild<QAbstractButton*>(QStringLiteral("desktop-customer-save"))->isEnabled());
}

TEST_F(CustomerFormSheetTest, AMessageGoesAsSoonAsItsFieldIsFilled)
{
    auto* d = open(std::nullopt);
    ASSERT_NE(d, nullptr);
    press(d, QStringLiteral("desktop-customer-save"));
    QTest::qWait(200);
    ASSERT_EQ(error(d, "address"), QString::fromUtf8("Informe o endereço"));
    const struct {
        const char* field;
        const char* text;
        bool stays;
    } steps[] = {
        {"address", "   ", true}, // blanks are no address
        {"address", "Rua das Flores", false},
        {"name", "Maria 🍕", false},
        {"number", "12", false},
    };
    for (const auto& step : steps) {
        d->findChild<QLineEdit*>(QStringLiteral("customer-form-%1").arg(QLatin1String(step.field)))->setText(QString::fromUtf8(step.text));
        EXPECT_EQ(error(d, step.field).isEmpty(), !step.stays) << step.field << " '" << step.text << "'";
    }
    EXPECT_FALSE(answer.has_value());
}

TEST_F(CustomerFormSheetTest, NewCustomerIsHandedOverTrimmedWithTheTypedFee)
{
    // A new customer's id is the current time in epoch milliseconds, so the clock must stand still
    // for the id to be compared below.
    mesavo::ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 7, 14, 5));
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop);
        // Without the reset, the desktop round's answer would satisfy the checks of the sheet
        // round.
        answer.reset();
        auto* d = open(std::nullopt, desktop);
        ASSERT_NE(d, nullptr);
        type(d, QStringLiteral("customer-form-name"), QStringLiteral("  Ana Lu "));
        type(d, QStringLiteral("customer-form-address"), QStringLiteral(" Rua <b>A</b> "));
        type(d, QStringLiteral("customer-form-number"), QStringLiteral(" 12 "));
        type(d, QStringLiteral("customer-form-phone"), QStringLiteral("11987654321"));
        // Digits fill the fee from the cents up: 1250 shows as 12,50 and is handed over as 12.5.
        type(d, QStringLiteral("customer-form-fee"), QStringLiteral("1250"));
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("customer-form-fee"))->text(), prefix() + QStringLiteral("12,50"));
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("customer-form-phone"))->text(), QStringLiteral("(11) 98765-4321"));
        press(d, desktop ? QStringLiteral("desktop-customer-save") : QStringLiteral("customer-form-save"));
        // Checked before the wait, while the form is still in its pause: the button is locked
        // against a second save.
        EXPECT_FALSE(d->findChild<QAbstractButton*>(desktop ? QStringLiteral("desktop-customer-save")
                                                            : QStringLiteral("customer-form-save"))
                         ->isEnabled());
        EXPECT_TRUE(d->findChild<QWidget*>(QStringLiteral("customer-form-saving"))->isVisible());
        QTest::qWait(250);
        settle();
        ASSERT_TRUE(answer && *answer);
        const Customer& c = **answer;
        EXPECT_EQ(c.id, QString::number(LocalDateTime::fromParts(2026, 3, 7, 14, 5).toEpochMilliseconds()));
        EXPECT_EQ(c.name, QStringLiteral("Ana Lu"));
        // Only the outer blanks are trimmed; the tags stay as plain characters of the address.
        EXPECT_EQ(c.address, QStringLiteral("Rua <b>A</b>"));
        EXPECT_EQ(c.number, QStringLiteral("12"));
        EXPECT_EQ(c.phone, QStringLiteral("(11) 98765-4321"));
        EXPECT_DOUBLE_EQ(c.defaultDeliveryFee, 12.5);
    }
}

TEST_F(CustomerFormSheetTest, EditingKeepsTheIdAndShowsTheStoredFee)
{
    struct Case {
        double fee;
        QString shown;
    };
    // A stored fee of 0 shows as an empty field, yet saving that empty field gives 0 again.
    const QList<Case> cases{{0, QString()}, {7.5, prefix() + QStringLiteral("7,50")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fee);
        answer.reset();
        auto* d = open(stored(c.fee));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(labelText(d, QStringLiteral("desktop-dialog-title")), QStringLiteral("Editar Cliente"));
        EXPECT_EQ(d->findChild<QAbstractButton*>(QStringLiteral("desktop-customer-save"))->text(), QStringLiteral("Atualizar"));
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("customer-form-fee"))->text(), c.shown);
        press(d, QStringLiteral("desktop-customer-save"));
        QTest::qWait(250);
        settle();
        ASSERT_TRUE(answer && *answer);
        EXPECT_EQ((*answer)->id, QStringLiteral("c7"));
        EXPECT_EQ((*answer)->defaultDeliveryFee, c.fee);
    }
}

TEST_F(CustomerFormSheetTest, ANegativeStoredFeeIsRefusedUntilEdited)
{
    auto* d = open(stored(-3));
    ASSERT_NE(d, nullptr);
    // A negative fee appears as a plain number, with a dot and no currency prefix, so its sign
    // survives and the check on saving refuses it.
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("customer-form-fee"))->text(), QStringLiteral("-3.00"));
    press(d, QStringLiteral("desktop-customer-save"));
    QTest::qWait(200);
    EXPECT_EQ(error(d, "fee"), QStringLiteral("Valor deve ser >= 0"));
    EXPECT_FALSE(answer.has_value());
    // Typed digits count as cents again, so 300 becomes 3.0 and the second save goes through.
    type(d, QStringLiteral("customer-form-fee"), QStringLiteral("300"));
    press(d, QStringLiteral("desktop-customer-save"));
    QTest::qWait(250);
    settle();
    ASSERT_TRUE(answer && *answer);
    EXPECT_DOUBLE_EQ((*answer)->defaultDeliveryFee, 3.0);
}

TEST_F(CustomerFormSheetTest, ClosedDuringThePauseHandsNothingOver)
{
    auto* d = open(stored(0));
    press(d, QStringLiteral("desktop-customer-save"));
    d->reject();
    // Waits beyond the pause, so a customer handed over late would show up. The outer value must
    // be set, because closing ends the wait, while the inner one stays empty.
    QTest::qWait(250);
    settle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

} // namespace
} // namespace mesavo::ui::test
