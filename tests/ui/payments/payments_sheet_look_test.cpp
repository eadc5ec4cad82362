/*
 * Puts the payments sheet, or the methods manager, into one chosen scene and leaves it on the
 * display for thirty seconds. The scene name comes from the environment; without it the test is
 * skipped. The order is built and seeded first, then the sheet is opened and brought to the scene
 * through the same widget helpers the other tests use. An unknown name shows the sheet as it
 * opens.
 */
#include "payments_sheet_fixture.h"

#include "kit/desktop_theme.h"
#include "payments/payment_methods_manager_sheet.h"

#include <QApplication>
#include <QCheckBox>

namespace mesavo::ui::test {
namespace {

// Shows one scene of the sheet on a real display for a while, to be looked at (MESAVO_PAYMENTS_LOOK names
// it: normal, split, discount, confirm, confirm-compact, terminal, manager). Skipped otherwise.
class PaymentsSheetLook : public PaymentsSheetFixture {};

TEST_F(PaymentsSheetLook, Scene)
{
    const QString scene = qEnvironmentVariable("MESAVO_PAYMENTS_LOOK");
    if (scene.isEmpty())
        GTEST_SKIP() << "only shown on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    host.resize(1500, 940);
    host.move(20, 20);
    auto o = order(QStringLiteral("o1"), 8, 10);
    OrderItemsById items;
    // 85.00 + 18.00 + 29.70 = 132.70 for the three lines.
    items.insert(QStringLiteral("o1"), {line(42.5, 2), line(18, 1, QStringLiteral("p2")), line(9.9, 3, QStringLiteral("p3"))});
    if (scene == QLatin1String("confirm") || scene == QLatin1String("confirm-compact")) {
        // The whole bill (132.70 of items, 10 % fee, 8.00 delivery) paid in cash, 160.00 handed over.
        o->payments = {{QStringLiteral("Dinheiro"), 153.97, Json{{"cashReceivedAmount", 160.0}}}};
        // The payment is set before seeding so that it is stored and loaded with the order. 132.70
        // + 13.27 + 8.00 makes 153.97, which leaves 6.03 of change from 160.00.
        o->receivedAmount = 160;
        o->paymentMode = QStringLiteral("normal");
    }
    seed({o}, items);
    if (scene == QLatin1String("manager")) {
        const QStringList names{QStringLiteral("Dinheiro"), QStringLiteral("Pix"), QStringLiteral("Credito"),
                                QStringLiteral("Debito"), QStringLiteral("Vale refeição")};
        // The manager is opened directly on the host, without a payments sheet. The last argument
        // is empty, so no function is passed to store the edited list.
        [](QWidget* parent, QStringList list, const AppLocalizations& texts) -> QCoro::Task<> {
            auto opening = PaymentMethodsManagerSheet::open(parent, std::move(list), QStringLiteral("BRL"), texts, {});
            co_await opening;
        }(&host, names, *l10n);
        // qWait keeps processing events, so the window is painted and can be used while it is
        // shown.
        QTest::qWait(30000);
        return;
    }
    // "terminal" and "confirm-compact" are the two scenes that open the sheet outside desktop
    // mode.
    openSheet(QStringLiteral("o1"), {}, scene != QLatin1String("terminal") && scene != QLatin1String("confirm-compact"));
    if (scene == QLatin1String("normal") || scene == QLatin1String("terminal")) {
        press(QStringLiteral("desktop-payments-method-dinheiro"));
        type(QStringLiteral("desktop-payments-amount"), QStringLiteral("5000"));
        press(QStringLiteral("desktop-payments-add"));
        press(QStringLiteral("desktop-payments-method-pix"));
        // 50.00 in cash is already recorded; the 20.00 by Pix is typed but not added, so the scene
        // has both a history entry and a filled form.
        type(QStringLiteral("desktop-payments-amount"), QStringLiteral("2000"));
    } else if (scene == QLatin1String("split")) {
        press(QStringLiteral("desktop-payments-discount-add"));
        type(QStringLiteral("desktop-payments-discount-amount"), QStringLiteral("1000"));
        press(QStringLiteral("desktop-payments-discount-apply"));
        press(QStringLiteral("desktop-payments-mode-split"));
        inSheet<QCheckBox>(QStringLiteral("desktop-payments-split-line-0"))->setChecked(true);
        settle();
        type(QStringLiteral("desktop-payments-split-count-0"), QStringLiteral("2"));
        press(QStringLiteral("desktop-payments-split-count-ok-0"));
        inSheet<QCheckBox>(QStringLiteral("desktop-payments-split-line-3"))->setChecked(true);
        settle();
        press(QStringLiteral("desktop-payments-split-method-pix"));
    } else if (scene == QLatin1String("discount")) {
        press(QStringLiteral("desktop-payments-discount-add"));
        // Left unapplied, because applying the discount closes the panel this scene is meant to
        // show.
        type(QStringLiteral("desktop-payments-discount-percent"), QStringLiteral("10"));
    } else if (scene.startsWith(QLatin1String("confirm"))) {
        press(QStringLiteral("desktop-payments-finish"));
    }
    QTest::qWait(30000);
}

} // namespace
} // namespace mesavo::ui::test
