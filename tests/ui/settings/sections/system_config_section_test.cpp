#include "../settings_ui_fixture.h"

#include "cash/cash_reminder_settings_card.h"
#include "models/cash_session.h"
#include "settings/sections/system_config_section.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_keys.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QSet>

namespace mesavo::ui::test {
namespace {

class SystemConfigSectionTest : public SettingsUiFixture {
protected:
    // Every collection the reset scopes look at, loaded into the state.
    void seed()
    {
        Category c;
        c.id = QStringLiteral("c1");
        c.name = QStringLiteral("Lanches");
        Product p;
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("X-Burguer");
        p.price = 20;
        p.categoryId = QStringLiteral("c1");
        SharedPrefsCatalogPersistence catalog(store);
        catalog.saveCategoryOrders({c});
        catalog.saveProducts({p});
        GenericOrderItem item;
        item.productId = QStringLiteral("p1");
        item.quantity = 1;
        item.unitPrice = 20;
        OrderItemsById items;
        // The items are keyed by order id, so this o1 has to match the id of the order saved with
        // them.
        items.insert(QStringLiteral("o1"), {item});
        OrdersRepository(store).saveNow(
            {std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa, GenericOrderStatus::open)},
            items);
        CashSession session;
        session.id = QStringLiteral("s1");
        CashSessionsRepository(store).save({session});
        // Empty lists, but the keys now exist. The reset must remove priceHistory in the menu
        // scope, while customers is in no scope's list and must survive each of them.
        store.setString(prefkeys::priceHistory, QStringLiteral("[]"));
        store.setString(prefkeys::customers, QStringLiteral("[]"));
        // Initialized last, so that the state loads what was just written.
        QCoro::waitFor(state.initialize());
        settle();
    }
    QSet<QString> keys() const
    {
        // Both iterators must come from one list; calling store.keys() twice would mix two.
        const auto list = store.keys();
        return QSet<QString>(list.begin(), list.end());
    }
    SystemConfigSection* section(bool desktop, int width = 1000)
    {
        SettingsSectionContext context{scope, desktop, {}};
        SystemConfigSection::Deps deps;
        deps.versionLoader = []() -> QCoro::Task<std::optional<settings::AppVersionInfo>> {
            co_return settings::AppVersionInfo{QStringLiteral("1.6.8"), QStringLiteral("42")};
        };
        // Counts the call and answers false, which sends the review button down its failure path.
        deps.openStoreListing = [this]() -> QCoro::Task<bool> {
            ++reviews;
            co_return false;
        };
        return place(new SystemConfigSection(context, nullptr, deps), width);
    }
    void confirmReset()
    {
        auto* d = dialog(QStringLiteral("system-reset-dialog"));
        ASSERT_TRUE(d);
        d->findChild<QAbstractButton*>(QStringLiteral("system-reset-confirm"))->click();
        // The callers read the store, the state and the snackbar as soon as this returns, so the
        // reset gets many rounds to finish.
        for (int i = 0; i < 20; ++i)
            settle();
    }
    int reviews = 0;
};

// One reset button and what it may touch. The scope ends the button's object name and also names
// the test instance, so it must be unique and fit a test name. The list of removed keys is
// exhaustive: any other key that vanishes fails the test.
struct SystemResetCase {
    const char* scope;
    QStringList removed;
    bool menuKept;
    bool salesKept;
    const char* message;
};

class SystemResetTest : public SystemConfigSectionTest, public ::testing::WithParamInterface<SystemResetCase> {};

TEST_P(SystemResetTest, EachScopeErasesExactlyItsKeys)
{
    const auto& c = GetParam();
    seed();
    // Taken before the section exists, so keys written while it is built would show up as
    // additions below.
    const auto before = keys();
    section(true);
    // press() has to return with the dialog still open for confirmReset() to find it, so the
    // dialog cannot run in a blocking exec().
    ASSERT_TRUE(press(QStringLiteral("system-reset-") + QString::fromLatin1(c.scope)));
    confirmReset();
    // The keys that vanished, minus these, must leave nothing. In the menu scope this set holds
    // priceHistory alone, so a vanished customers key would be left over and printed.
    const QSet<QString> removed(c.removed.begin(), c.removed.end());
    // Only the scope's keys go, and none of them stays.
    EXPECT_TRUE((before - keys()).subtract(removed).isEmpty()) << (before - keys()).values().join(u',').toStdString();
    // The reset must not add keys either, such as an empty list under a key that was absent
    // before.
    EXPECT_TRUE((keys() - before).isEmpty());
    for (const auto& key : removed)
        EXPECT_FALSE(store.contains(key)) << key.toStdString();
    // Comparing "not empty" with the flag covers both outcomes: true asks that the seeded product
    // is still loaded, false that the list is empty.
    EXPECT_EQ(!state.products().isEmpty(), c.menuKept);
    EXPECT_EQ(!state.categories().isEmpty(), c.menuKept);
    EXPECT_EQ(!state.genericOrders().isEmpty(), c.salesKept);
    EXPECT_EQ(!state.cashSessions().isEmpty(), c.salesKept);
    EXPECT_EQ(snackText(), QString::fromUtf8(c.message));
}

// The menu scope lists one key although products and categories must end up empty: there the
// stored catalogue keys may not vanish, while the "all" scope removes them.
INSTANTIATE_TEST_SUITE_P(
    Scopes, SystemResetTest,
    ::testing::Values(
        SystemResetCase{"sales_cash",
                        {prefkeys::genericOrders, prefkeys::genericOrderItems, prefkeys::orderNumberSequences, prefkeys::cashSessions},
                        true, false, "Dados de vendas e caixas removidos com sucesso"},
        SystemResetCase{"menu", {prefkeys::priceHistory}, false, true, "Cardápio removido com sucesso"},
        SystemResetCase{"all",
                        {prefkeys::productStockMap, prefkeys::productsFull, prefkeys::categoryOrderMap, prefkeys::categoriesFull,
                         prefkeys::genericOrders, prefkeys::genericOrderItems, prefkeys::cashSessions, prefkeys::priceHistory,
                         prefkeys::orderNumberSequences},
                        false, false, "Todos os dados foram removidos com sucesso"}),
    [](const ::testing::TestParamInfo<SystemResetCase>& info) { return std::string(info.param.scope); });

TEST_F(SystemConfigSectionTest, ADismissedResetErasesNothing)
{
    seed();
    section(false, 420);
    // Taken with the section already up, so the comparison covers just opening and rejecting the
    // dialog.
    const auto before = keys();
    ASSERT_TRUE(press(QStringLiteral("system-reset-all")));
    auto* d = dialog(QStringLiteral("system-reset-dialog"));
    ASSERT_TRUE(d);
    // reject() is also what Escape triggers in a QDialog.
    d->reject();
    settle();
    EXPECT_EQ(keys(), before);
    EXPECT_FALSE(state.products().isEmpty());
}

TEST_F(SystemConfigSectionTest, SwitchesAndRetentionGoStraightToTheState)
{
    section(false, 420);
    auto* open = host.findChild<QCheckBox*>(QStringLiteral("system-allow-delete-open"));
    auto* closed = host.findChild<QCheckBox*>(QStringLiteral("system-allow-delete-closed"));
    auto* hide = host.findChild<QCheckBox*>(QStringLiteral("system-hide-cash"));
    ASSERT_TRUE(open && closed && hide);
    // Read instead of assumed, so the test does not depend on the default.
    const bool wasOpen = state.allowDeleteOpenOrders();
    open->click();
    // Checked before settle(): the switch must reach the state within the click itself.
    EXPECT_EQ(state.allowDeleteOpenOrders(), !wasOpen);
    settle();
    // Found again by name, because the section may have rebuilt its widgets while settling and
    // left the earlier pointer dangling.
    host.findChild<QCheckBox*>(QStringLiteral("system-allow-delete-closed"))->click();
    settle();
    host.findChild<QCheckBox*>(QStringLiteral("system-hide-cash"))->click();
    settle();
    EXPECT_TRUE(state.hideCashScreen());
    auto* retention = host.findChild<QComboBox*>(QStringLiteral("system-retention"));
    ASSERT_TRUE(retention);
    ASSERT_EQ(retention->count(), 11);
    // QComboBox sends activated for a user's choice and not for an index set in code, so the test
    // emits it itself. The box's own index does not move; the handler gets 7 as its argument.
    Q_EMIT retention->activated(7); // 24h
    settle();
    EXPECT_EQ(state.closedOrdersRetentionHours(), 24);
    EXPECT_EQ(host.findChild<QLabel*>(QStringLiteral("system-retention-line"))->text(),
              QStringLiteral("Mostrar fechados das últimas 24h na tela Pedidos"));
}

TEST_F(SystemConfigSectionTest, ARetentionOutsideTheChoicesShowsInTheLineOnly)
{
    state.setClosedOrdersRetentionHours(5);
    section(true);
    // -1 is QComboBox's index for no selection: 5 hours is not moved to a nearby choice.
    EXPECT_EQ(host.findChild<QComboBox*>(QStringLiteral("system-retention"))->currentIndex(), -1);
    EXPECT_TRUE(host.findChild<QLabel*>(QStringLiteral("system-retention-line"))->text().contains(QStringLiteral("5h")));
}

TEST_F(SystemConfigSectionTest, LanguageAndCurrencyListsAndLabels)
{
    const auto& t = *l10n;
    EXPECT_EQ(SystemConfigSection::languageChoices().size(), 6);
    EXPECT_EQ(SystemConfigSection::currencyChoices().size(), 18);
    EXPECT_EQ(SystemConfigSection::languageLabel(t, std::nullopt), QStringLiteral("Automático"));
    EXPECT_EQ(SystemConfigSection::currencyLabel(t, std::nullopt), QStringLiteral("Automático"));
    EXPECT_TRUE(SystemConfigSection::currencyLabel(t, QStringLiteral("BRL")).startsWith(QStringLiteral("R$")));
    // A code without a label of its own reads as automatic instead of showing the raw code.
    EXPECT_EQ(SystemConfigSection::currencyLabel(t, QStringLiteral("XYZ")), QStringLiteral("Automático"));
    const auto english = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en")));
    // The symbol belongs to the currency, so it stays the same in an English interface.
    EXPECT_TRUE(SystemConfigSection::currencyLabel(*english, QStringLiteral("BRL")).startsWith(QStringLiteral("R$")));

    section(true);
    auto* currency = host.findChild<QComboBox*>(QStringLiteral("system-currency"));
    ASSERT_TRUE(currency);
    Q_EMIT currency->activated(2); // USD
    for (int i = 0; i < 5; ++i)
        settle();
    EXPECT_EQ(state.businessCurrencyCode(), QStringLiteral("USD"));
    EXPECT_EQ(snackText(), QStringLiteral("Moeda atualizada."));
    // Index 0 is the automatic entry: it clears the stored code to nullopt instead of storing a
    // currency.
    Q_EMIT host.findChild<QComboBox*>(QStringLiteral("system-currency"))->activated(0);
    for (int i = 0; i < 5; ++i)
        settle();
    EXPECT_EQ(state.businessCurrencyCode(), std::nullopt);
}

// Every language is listed by its own name whatever the interface's language; only "Automatic" is translated.
TEST_F(SystemConfigSectionTest, LanguagesAreListedByTheirNativeNames)
{
    const struct {
        const char* code;
        const char* name;
    } natives[] = {{"pt_BR", "Português Brasil"}, {"pt", "Português"}, {"en", "English"}, {"es", "Español"}, {"fr", "Français"}};
    const struct {
        const char* interface;
        const char* automatic;
    } interfaces[] = {{"pt_BR", "Automático"}, {"pt", "Automático"}, {"en", "Automatic"}, {"es", "Automático"}, {"fr", "Automatique"}};
    // Five interfaces times five languages give 25 name checks, plus one for the automatic entry
    // in each interface.
    for (const auto& shown : interfaces) {
        const auto t = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(shown.interface)));
        EXPECT_EQ(SystemConfigSection::languageLabel(*t, std::nullopt), QString::fromUtf8(shown.automatic)) << shown.interface;
        for (const auto& language : natives)
            EXPECT_EQ(SystemConfigSection::languageLabel(*t, QString::fromLatin1(language.code)), QString::fromUtf8(language.name))
                << shown.interface << " " << language.code;
    }
}

TEST_F(SystemConfigSectionTest, DesktopPanelsStandSideBySideFrom900)
{
    auto* desktop = section(true, 899);
    auto* localization = host.findChild<QWidget*>(QStringLiteral("system-localization"));
    ASSERT_TRUE(localization);
    auto* reminders = localization->parentWidget()->findChild<CashReminderSettingsCard*>();
    Q_UNUSED(reminders);
    // Copied by value, so the stacked geometry survives the resize below.
    const auto stacked = localization->geometry();
    desktop->resize(900, desktop->height());
    settle();
    const auto beside = host.findChild<QWidget*>(QStringLiteral("system-localization"))->geometry();
    // The section grew from 899 to 900, yet this panel must get narrower, because it now shares
    // the row.
    EXPECT_GT(stacked.width(), beside.width());
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("system-hide-cash")));
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("system-review")));
}

TEST_F(SystemConfigSectionTest, TheVersionLineAndTheReviewMessage)
{
    section(false, 420);
    EXPECT_EQ(host.findChild<QLabel*>(QStringLiteral("system-version-line"))->text(), QStringLiteral("1.6.8+42"));
    ASSERT_TRUE(press(QStringLiteral("system-review")));
    settle();
    EXPECT_EQ(reviews, 1);
    // The message follows from the stub's false; the click itself was counted above.
    EXPECT_EQ(snackText(), QStringLiteral("Não foi possível abrir a página de avaliação neste computador."));
}

TEST_F(SystemConfigSectionTest, ListDangerButtonsShareALineFrom300)
{
    auto* list = section(false, 299);
    auto* sales = host.findChild<QWidget*>(QStringLiteral("system-reset-sales_cash"));
    auto* menu = host.findChild<QWidget*>(QStringLiteral("system-reset-menu"));
    EXPECT_LT(sales->geometry().top(), menu->geometry().top());
    list->resize(300, list->height());
    settle();
    sales = host.findChild<QWidget*>(QStringLiteral("system-reset-sales_cash"));
    menu = host.findChild<QWidget*>(QStringLiteral("system-reset-menu"));
    EXPECT_EQ(sales->geometry().top(), menu->geometry().top());
    // The line is not split evenly: the sales button gets more width, yet the menu button must
    // keep at least its size hint.
    EXPECT_GT(sales->width(), menu->width());
    EXPECT_GE(menu->width(), menu->sizeHint().width());
}

// Given more height than they need, the cards stay together under the title instead of spreading out.
TEST_F(SystemConfigSectionTest, ExtraHeightStaysBelowTheLastCard)
{
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "list");
        auto* system = section(desktop, 1000);
        system->resize(1000, system->sizeHint().height());
        settle();
        // Finds the widget anew at each call, in case a resize replaced it, and maps its top into
        // the section, however deeply it is nested.
        const auto toggleTop = [system] {
            return system->findChild<QWidget*>(QStringLiteral("system-toggles"))->mapTo(system, QPoint(0, 0)).y();
        };
        const int natural = toggleTop();
        // If the layout spread the 1500 extra pixels between the cards, the toggles would move
        // down.
        system->resize(1000, system->sizeHint().height() + 1500);
        settle();
        EXPECT_EQ(toggleTop(), natural);
        // Deleted before the next form is placed, so the host does not hold two sections with the
        // same object names.
        delete system;
    }
}

} // namespace
} // namespace mesavo::ui::test
