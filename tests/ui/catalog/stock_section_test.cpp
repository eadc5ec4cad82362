/*
 * Drives the stock settings section through its widgets and checks each step against the state
 * object, the settings store and the text on screen. The fixture initialises the state before a
 * test body builds a section on it. The section adds and removes controls as its switches change,
 * so widgets are looked up again by object name after each interaction and its settle() instead of
 * being kept in variables.
 */
#include "catalog/stock/stock_section.h"

#include "ui/shell/shell_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace mesavo::ui::test {
namespace {

class StockSectionTest : public ShellFixture {
protected:
    // Blocks until the coroutine ends, so no test body sees a state that is still initialising.
    StockSectionTest() { QCoro::waitFor(state.initialize()); }

    // Null is a meaningful answer here: the tests use it to prove that a switch is not shown.
    QCheckBox* box(StockSection& section, const char* name) { return find<QCheckBox>(&section, QString::fromLatin1(name)); }

    void submit(StockSection& section, const char* name, const QString& text)
    {
        auto* field = find<QLineEdit>(&section, QString::fromLatin1(name));
        // A failing ASSERT returns from this helper alone, so the calling test carries on with its
        // own checks.
        ASSERT_NE(field, nullptr);
        field->setText(text);
        // Setting the text does not submit it; the Return key does, as it would for a user.
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
};

TEST_F(StockSectionTest, ThreeStatesFromTheStoredSettings)
{
    StockSection section(state, *l10n);
    section.show();
    settle();
    // A fresh installation: only the control switch.
    ASSERT_NE(box(section, "stock-section-control"), nullptr);
    EXPECT_FALSE(box(section, "stock-section-control")->isChecked());
    EXPECT_EQ(box(section, "stock-section-negative"), nullptr);
    EXPECT_EQ(find<QLabel>(&section, QStringLiteral("stock-section-title"))->text(), QStringLiteral("Estoque"));

    box(section, "stock-section-control")->click();
    settle();
    EXPECT_TRUE(state.enableStockControl());
    // Comparing with an optional tells a stored true apart from a key that was never written.
    EXPECT_EQ(store.getBool(QStringLiteral("enable_stock_control")), std::optional<bool>(true));
    ASSERT_NE(box(section, "stock-section-negative"), nullptr);
    EXPECT_EQ(find<QLineEdit>(&section, QStringLiteral("stock-section-unit")), nullptr);

    box(section, "stock-section-negative")->click();
    settle();
    // These are the floors nobody has entered yet: -50 units, and -1 kg, which the state holds as
    // -1000 grams.
    EXPECT_EQ(find<QLineEdit>(&section, QStringLiteral("stock-section-unit"))->text(), QStringLiteral("-50"));
    EXPECT_EQ(find<QLineEdit>(&section, QStringLiteral("stock-section-weight"))->text(), QStringLiteral("-1"));
    EXPECT_EQ(find<QLabel>(&section, QStringLiteral("stock-section-summary"))->text(),
              QStringLiteral("Peso atual: -1 kg. Unidade atual: -50 un."));

    // Switching the control off hides the floors and keeps them.
    box(section, "stock-section-control")->click();
    settle();
    EXPECT_EQ(box(section, "stock-section-negative"), nullptr);
    EXPECT_TRUE(state.allowNegativeStock());
}

TEST_F(StockSectionTest, SubmittedFloorsAreStoredNormalisedAndNonsenseChangesNothing)
{
    state.toggleGlobalStockControl(true);
    state.toggleAllowNegativeStock(true);
    StockSection section(state, *l10n);
    section.show();
    settle();
    struct Case {
        const char* field;
        QString text;
        int unit;
        int grams;
        QString shown;
    };
    // The rows run in order on one section, so each expects what earlier rows left behind. The
    // unit floor becomes 0 in the third row and stays 0 through the weights, while "2,5" turns
    // into -2500 grams. "abc", "1e300" and a number too large for an int leave both floors as they
    // were.
    const Case cases[] = {
        {"stock-section-unit", QStringLiteral("30"), -30, -1000, QStringLiteral("-30")},
        {"stock-section-unit", QStringLiteral("-30"), -30, -1000, QStringLiteral("-30")},
        {"stock-section-unit", QStringLiteral("0"), 0, -1000, QStringLiteral("0")},
        {"stock-section-weight", QStringLiteral("2,5"), 0, -2500, QStringLiteral("-2,5")},
        {"stock-section-weight", QStringLiteral("-2.5"), 0, -2500, QStringLiteral("-2,5")},
        {"stock-section-weight", QStringLiteral("abc"), 0, -2500, QStringLiteral("-2,5")},
        {"stock-section-weight", QStringLiteral("1e300"), 0, -2500, QStringLiteral("-2,5")},
        {"stock-section-unit", QStringLiteral("99999999999"), 0, -2500, QStringLiteral("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        submit(section, c.field, c.text);
        EXPECT_EQ(state.minNegativeStock(), c.unit);
        EXPECT_EQ(state.minNegativeWeightStock(), c.grams);
        EXPECT_EQ(store.getInt(QStringLiteral("min_negative_stock")).value_or(-50), c.unit);
        // The state notifies a stored change and the field shows it; a refused text is replaced on the next redraw.
        state.notify();
        settle();
        EXPECT_EQ(find<QLineEdit>(&section, QString::fromLatin1(c.field))->text(), c.shown);
    }
    // Read once after the loop: the refused weights and the later unit row must not have touched
    // the stored grams.
    EXPECT_EQ(store.getInt(QStringLiteral("min_negative_weight_stock")), std::optional<qint64>(-2500));
}

} // namespace
} // namespace mesavo::ui::test
