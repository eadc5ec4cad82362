/*
 * Checks the model behind the payment methods editor: which rows are locked, and how adding,
 * renaming, moving and removing change the list. The model keeps the names in memory and hands the
 * changed list to a save function it was given. An edit returns an outcome with a changed flag and
 * an optional message. The fixture's save function writes to a temporary store, and the last test
 * uses one that throws.
 */
#include "payments/payment_methods_manager_model.h"

#include "l10n/app_localizations_lookup.h"
#include "state/store/preference_keys.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace mesavo {
namespace {

class PaymentMethodsManagerModelTest : public ::testing::Test {
protected:
    // Declared before the store, whose file lies in this directory, so the store is closed before
    // the directory goes.
    test::TempDataDir dir;
    test::ScopedLocale locale{QStringLiteral("pt_BR")};
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));

    // The save function captures the fixture, so a model must not outlive its test.
    PaymentMethodsManagerModel model(QStringList names, const QString& currency = QStringLiteral("BRL"))
    {
        return PaymentMethodsManagerModel(std::move(names), currency, *l10n,
                                          [this](const QStringList& list) { PaymentMethodsRepository(store).save(list); });
    }
    // Reads the store and not the model, so it shows whether an edit was really saved.
    QStringList stored() { return PaymentMethodsRepository(store).load(QStringLiteral("BRL")); }
};

TEST_F(PaymentMethodsManagerModelTest, DefaultsOfTheCurrencyAreLocked)
{
    const QStringList names{QStringLiteral("Dinheiro"), QStringLiteral("Pix"), QStringLiteral("Credito"),
                            QStringLiteral("Debito"), QStringLiteral("Vale")};
    struct Case {
        const char* currency;
        QList<bool> locked;
    };
    // Pix is a default in BRL but not in EUR, so row 1 is locked in one and free in the other. The
    // case of the currency code doesn't matter, and Vale is no default in either.
    const Case cases[] = {{"BRL", {true, true, true, true, false}}, {"brl", {true, true, true, true, false}},
                          {"EUR", {true, false, true, true, false}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currency);
        auto m = model(names, QString::fromUtf8(c.currency));
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(m.isLocked(i), c.locked.at(i)) << i;
        // This comes after the lock checks because in EUR it removes Pix and moves the later rows
        // up. Row 0 stays Dinheiro, so the rename below still meets a locked row.
        EXPECT_EQ(m.remove(1).changed, !c.locked.at(1));
        EXPECT_EQ(m.rename(0, QStringLiteral("Especie")).changed, false);
    }
    // The list holds "Credito", but the shown name comes from the localized texts.
    EXPECT_EQ(model(names).displayName(2), l10n->creditCard());
}

TEST_F(PaymentMethodsManagerModelTest, AddRefusesNamesWithAListedKey)
{
    struct Case {
        const char* typed;
        bool added;
        std::optional<QString> message;
        const char* last;
    };
    // Names are compared by a key under which "pix" equals Pix and "Crédito" equals Credito. A
    // blank name is dropped without a message, and an accepted one is trimmed and put last.
    const Case cases[] = {
        {"pix", false, QStringLiteral("Já existe um método com esse nome."), "Vale"},
        {"Crédito", false, QStringLiteral("Já existe um método com esse nome."), "Vale"},
        {"  Voucher  ", true, QStringLiteral("Método adicionado"), "Voucher"},
        {"   ", false, std::nullopt, "Vale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto m = model({QStringLiteral("Dinheiro"), QStringLiteral("Pix"), QStringLiteral("Credito"), QStringLiteral("Vale")});
        const auto outcome = m.add(QString::fromUtf8(c.typed));
        EXPECT_EQ(outcome.changed, c.added);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(m.names().last(), QString::fromUtf8(c.last));
        // An accepted name is saved at once, with the whole list in its order.
        if (c.added)
            EXPECT_EQ(stored(), m.names());
    }
}

TEST_F(PaymentMethodsManagerModelTest, RenameIgnoresItsOwnRow)
{
    struct Case {
        const char* typed;
        bool renamed;
        std::optional<QString> message;
    };
    // The renamed row is left out of the search for duplicates, so Vale can become VALE. A name
    // that is blank, or the same after trimming, changes nothing and gives no message.
    const Case cases[] = {
        {"VALE", true, QStringLiteral("Método renomeado")},
        {"Vale", false, std::nullopt},
        {" Vale ", false, std::nullopt},
        {"dinheiro", false, QStringLiteral("Já existe outro método com esse nome.")},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto m = model({QStringLiteral("Dinheiro"), QStringLiteral("Vale")});
        const auto outcome = m.rename(1, QString::fromUtf8(c.typed));
        EXPECT_EQ(outcome.changed, c.renamed);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(m.names().at(1), c.renamed ? QString::fromUtf8(c.typed) : QStringLiteral("Vale"));
    }
}

TEST_F(PaymentMethodsManagerModelTest, ADragOfRowZeroToDropIndexThree)
{
    auto m = model({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    // The drop index counts gaps before the dragged row is taken out: 3 lies between C and D.
    // Without A that gap is at 2, which gives B, C, A, D. A move upwards needs no such shift, so
    // move(3, 0) puts D first.
    const auto outcome = m.move(0, 3);
    EXPECT_EQ(m.names(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("D")}));
    EXPECT_EQ(outcome.message, l10n->uiOrdemAtualizada());
    EXPECT_EQ(stored(), m.names());
    m.move(3, 0);
    EXPECT_EQ(m.names().first(), QStringLiteral("D"));
}

TEST_F(PaymentMethodsManagerModelTest, AFailedSaveIsReportedAndTheEditKept)
{
    // Every save throws, and the model turns the exception's text into the message instead of
    // passing the exception on.
    PaymentMethodsManagerModel m({QStringLiteral("Dinheiro"), QStringLiteral("Vale")}, QStringLiteral("BRL"), *l10n,
                                 [](const QStringList&) { throw std::runtime_error("disco cheio"); });
    const auto added = m.add(QStringLiteral("Voucher"));
    // The flag speaks of the list in memory, so it is true although nothing was saved.
    EXPECT_TRUE(added.changed);
    EXPECT_EQ(added.message, l10n->uiErroSalvar(QStringLiteral("disco cheio")));
    EXPECT_EQ(m.names().last(), QStringLiteral("Voucher"));
    // Dinheiro is locked and can't be removed, so it is first moved below Vale. The list is then
    // Vale, Dinheiro, Voucher, and remove(0) takes Vale out.
    EXPECT_EQ(m.move(0, 2).message, l10n->uiErroSalvar(QStringLiteral("disco cheio")));
    EXPECT_EQ(m.remove(0).message, l10n->uiErroSalvar(QStringLiteral("disco cheio")));
    EXPECT_EQ(m.names(), (QStringList{QStringLiteral("Dinheiro"), QStringLiteral("Voucher")}));
}

} // namespace
} // namespace mesavo
