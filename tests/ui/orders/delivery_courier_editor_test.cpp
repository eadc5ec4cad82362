/*
 * Checks that the courier editor keeps its drop-down, name and cost texts in step, whether a
 * courier is picked, cleared or added through the quick-add button. The tests build the editor
 * through one factory with a fixed set of couriers, act on the combo box or button, and read the
 * texts back. What the editor reports to its owner is collected in a list, so both the values and
 * the number of reports can be compared.
 */
#include "orders_ui_fixture.h"

#include "orders/creation/delivery_courier_editor.h"

#include <QComboBox>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

DeliveryCourier editorTestCourier(const char* id, const char* name, bool active = true, double cost = 0)
{
    DeliveryCourier c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.active = active;
    c.defaultDeliveryCost = cost;
    return c;
}

class DeliveryCourierEditorTest : public OrdersUiFixture {
protected:
    std::unique_ptr<DeliveryCourierEditor> make(std::optional<QString> selected, QString name,
                                                DeliveryCourierEditor::QuickAdd quickAdd = {})
    {
        DeliveryCourierEditor::Args args;
        // Unsorted and with one inactive courier, Zeca; the expected drop-down entries rely on
        // both.
        args.couriers = {editorTestCourier("c", "carlos"), editorTestCourier("a", "Ana", true, 15),
                         editorTestCourier("z", "Zeca", false), editorTestCourier("b", "bruno")};
        args.selectedCourierId = std::move(selected);
        args.nameText = std::move(name);
        args.localeName = QStringLiteral("pt_BR");
        args.prefix = prefix();
        // A report without a courier is logged as "-", which keeps it apart from an id. The
        // callback holds the fixture pointer, so the editor must not outlive the fixture.
        args.onChanged = [this](const std::optional<DeliveryCourier>& c) { reported.append(c ? c->id : QStringLiteral("-")); };
        args.onQuickAdd = std::move(quickAdd);
        return std::make_unique<DeliveryCourierEditor>(*l10n, std::move(args));
    }
    static QStringList entries(DeliveryCourierEditor& e)
    {
        QStringList texts;
        for (int i = 0; i < e.choiceBox()->count(); ++i)
            texts.append(e.choiceBox()->itemText(i));
        return texts;
    }
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the signal is sent by hand. A value that is not in the box gives index -1.
    static void pick(DeliveryCourierEditor& e, const QString& value)
    {
        const int index = e.choiceBox()->findData(value);
        e.choiceBox()->setCurrentIndex(index);
        Q_EMIT e.choiceBox()->activated(index);
    }

    QStringList reported;
};

TEST_F(DeliveryCourierEditorTest, DropdownEntriesAndShownValue)
{
    auto e = make(std::nullopt, QString());
    // The active couriers come sorted by name between two fixed entries: carlos, Ana, Zeca, bruno
    // turns into Ana, bruno, carlos, with Zeca left out.
    EXPECT_EQ(entries(*e), (QStringList{"Sem motoboy", "Ana", "bruno", "carlos", "Informar outro nome"}));
    EXPECT_EQ(e->choiceBox()->currentText(), QStringLiteral("Sem motoboy"));
    // Without a quick-add callback the button is not created.
    EXPECT_EQ(e->findChild<QToolButton*>(QStringLiteral("delivery-courier-quick-add")), nullptr);

    // An inactive courier has no entry to select, so the box falls back to "Sem motoboy", yet the
    // stored name is kept.
    auto inactive = make(QStringLiteral("z"), QStringLiteral("Zeca"));
    EXPECT_EQ(inactive->choiceBox()->currentText(), QStringLiteral("Sem motoboy"));
    EXPECT_EQ(inactive->nameText(), QStringLiteral("Zeca"));

    // A name without an id counts as free text.
    auto free = make(std::nullopt, QStringLiteral("Zé"));
    EXPECT_EQ(free->choiceBox()->currentText(), QStringLiteral("Informar outro nome"));
}

TEST_F(DeliveryCourierEditorTest, ChoosingFillsAndClears)
{
    auto e = make(std::nullopt, QString());
    pick(*e, QStringLiteral("a"));
    EXPECT_EQ(e->nameText(), QStringLiteral("Ana"));
    // The default cost of 15 is filled in with the pt_BR decimal comma.
    EXPECT_EQ(e->costText(), prefix() + QStringLiteral("15,00"));
    pick(*e, QStringLiteral("__none__"));
    EXPECT_EQ(e->nameText(), QString());
    EXPECT_EQ(e->costText(), QString());
    EXPECT_EQ(reported, (QStringList{"a", "-"}));
}

TEST_F(DeliveryCourierEditorTest, QuickAddFillsOrChangesNothing)
{
    std::optional<DeliveryCourier> next;
    // The callback reads next on each click, so the test can change the result between clicks.
    // next is declared before the editor and therefore outlives it.
    auto e = make(std::nullopt, QStringLiteral("typed"), [&next]() -> QCoro::Task<std::optional<DeliveryCourier>> {
        co_return next;
    });
    auto* add = e->findChild<QToolButton*>(QStringLiteral("delivery-courier-quick-add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->toolTip(), QStringLiteral("Cadastrar motoboy rapidamente"));
    // next is still empty here, as when the form is cancelled: the typed name stays and nothing is
    // reported.
    add->click();
    settle();
    EXPECT_EQ(e->nameText(), QStringLiteral("typed"));
    EXPECT_TRUE(reported.isEmpty());
    next = editorTestCourier("n", "Nei", true, 4);
    add->click();
    settle();
    EXPECT_EQ(e->nameText(), QStringLiteral("Nei"));
    EXPECT_EQ(e->costText(), prefix() + QStringLiteral("4,00"));
    // Nei was not among the couriers given to make(), so the box must have gained an entry for
    // him. The single report shows that the first click added none.
    EXPECT_EQ(e->choiceBox()->currentData().toString(), QStringLiteral("n"));
    EXPECT_EQ(reported, QStringList{"n"});
}

} // namespace
} // namespace mesavo::ui::test
