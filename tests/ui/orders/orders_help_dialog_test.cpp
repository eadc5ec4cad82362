/*
 * Checks the orders help dialog: that the retention hours given to it reach its text, that its
 * close button takes it away, and that its sections change from one column to two at 760 px.
 */
#include "orders_ui_fixture.h"

#include "orders/help/orders_help_dialog.h"

namespace mesavo::ui::test {
namespace {

class OrdersHelpDialogTest : public OrdersUiFixture {};

TEST_F(OrdersHelpDialogTest, RetentionTextAndClose)
{
    // Not the 24 used in the other test, so a fixed text could not pass.
    OrdersHelpDialog::show(&host, *l10n, 5);
    settle();
    auto* d = dialog(QStringLiteral("desktop-orders-help"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size(), QSize(1020, 740));
    auto* first = d->findChild<QWidget*>(QStringLiteral("orders-help-section-0"));
    EXPECT_EQ(labelText(first, QStringLiteral("orders-help-line-2")),
              QString::fromUtf8("Fechados das últimas 5h aparecem aqui; os anteriores ficam no Caixa."));
    press(d, QStringLiteral("desktop-orders-help-close"));
    EXPECT_EQ(dialog(QStringLiteral("desktop-orders-help")), nullptr);
}

TEST_F(OrdersHelpDialogTest, TwoSectionsPerRowFrom760)
{
    OrdersHelpDialog::show(&host, *l10n, 24);
    settle();
    auto* d = dialog(QStringLiteral("desktop-orders-help"));
    auto* sections = d->findChild<OrdersHelpSections*>(QStringLiteral("orders-help-sections"));
    ASSERT_NE(sections, nullptr);
    const auto section = [&](int i) { return d->findChild<QWidget*>(QStringLiteral("orders-help-section-%1").arg(i)); };
    for (const auto& [width, columns] : {std::pair{759, 1}, std::pair{760, 2}}) {
        SCOPED_TRACE(width);
        // The width is pinned before the resize, so that the dialog's own layout cannot give the
        // sections another width while settling.
        sections->setFixedWidth(width);
        sections->resize(width, sections->height());
        settle();
        EXPECT_EQ(sections->columns(), columns);
        if (columns == 2) {
            // Sections fill row by row: 0 and 1 share the first row, 2 and 3 the second.
            EXPECT_EQ(section(0)->y(), section(1)->y());
            EXPECT_EQ(section(2)->y(), section(3)->y());
            EXPECT_GT(section(2)->y(), section(0)->y());
        } else {
            // In one column each section must start below the one before it.
            for (int i = 1; i < 4; ++i)
                EXPECT_GT(section(i)->y(), section(i - 1)->y());
        }
    }
}

} // namespace
} // namespace mesavo::ui::test
