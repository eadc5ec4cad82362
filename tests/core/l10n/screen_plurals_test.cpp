/*
 * Checks the counted texts of AppLocalizations against a table of locale, count and expected
 * wording. A row holds a pointer to one text method; the loop looks up the localizations for the
 * row's locale, calls that method with the row's count and compares the result with the literal.
 * The rows are independent of one another, so a new language or text needs just another row.
 */
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

#include <functional>

namespace mesavo::test {
namespace {

// The counted texts of the orders board and the order panel: one thing is never "1 itens" in any language.
TEST(ScreenPlurals, OneIsSingularInEveryLanguage)
{
    using Count = std::function<QString(const AppLocalizations&, qint64)>;
    const struct {
        const char* locale;
        const char* name;
        // Wraps a pointer to a member function, so the call takes the localizations object as its
        // first argument and the count as its second.
        Count text;
        // Zero has rows of its own because it takes the plural in pt_BR: 0 gives "0 itens", 1
        // gives "1 item".
        qint64 count;
        const char* expected;
    } cases[] = {
        {"pt_BR", "items", &AppLocalizations::orderItemsCount, 1, "1 item"},
        {"pt_BR", "items", &AppLocalizations::orderItemsCount, 2, "2 itens"},
        {"pt_BR", "items", &AppLocalizations::orderItemsCount, 0, "0 itens"},
        {"en", "items", &AppLocalizations::orderItemsCount, 1, "1 item"},
        {"en", "items", &AppLocalizations::orderItemsCount, 3, "3 items"},
        {"es", "items", &AppLocalizations::orderItemsCount, 1, "1 ítem"},
        {"fr", "items", &AppLocalizations::orderItemsCount, 2, "2 articles"},
        {"pt", "pending", &AppLocalizations::orderPendingCount, 1, "1 pendente"},
        {"pt", "pending", &AppLocalizations::orderPendingCount, 3, "3 pendentes"},
        {"es", "pending", &AppLocalizations::orderPendingCount, 1, "1 pendiente"},
        {"fr", "pending", &AppLocalizations::orderPendingCount, 2, "2 en attente"},
        {"pt_BR", "shown", &AppLocalizations::ordersShownCount, 1, "1 exibido"},
        {"pt_BR", "shown", &AppLocalizations::ordersShownCount, 7, "7 exibidos"},
        {"fr", "shown", &AppLocalizations::ordersShownCount, 1, "1 affichée"},
        {"es", "shown", &AppLocalizations::ordersShownCount, 4, "4 mostrados"},
        {"pt_BR", "customers", &AppLocalizations::customersFoundCount, 1, "1 cliente encontrado"},
        {"pt_BR", "customers", &AppLocalizations::customersFoundCount, 0, "0 clientes encontrados"},
        {"en", "customers", &AppLocalizations::customersFoundCount, 1, "1 customer found"},
        {"fr", "customers", &AppLocalizations::customersFoundCount, 5, "5 clients trouvés"},
        {"pt_BR", "subtotal", &AppLocalizations::orderPanelSubtotalItems, 1, "Subtotal (1 item)"},
        {"pt_BR", "subtotal", &AppLocalizations::orderPanelSubtotalItems, 3, "Subtotal (3 itens)"},
        {"fr", "subtotal", &AppLocalizations::orderPanelSubtotalItems, 1, "Sous-total (1 article)"},
        {"pt_BR", "closed session", &AppLocalizations::ordersClosedInClosedSession, 1,
         "O pedido fechado está na sessão de caixa encerrada."},
        {"pt_BR", "closed session", &AppLocalizations::ordersClosedInClosedSession, 4,
         "Os 4 pedidos fechados estão na sessão de caixa encerrada."},
        {"en", "closed session", &AppLocalizations::ordersClosedInClosedSession, 1,
         "The closed order is in the closed cash register session."},
        {"es", "closed session", &AppLocalizations::ordersClosedInClosedSession, 2,
         "Los 2 pedidos cerrados están en la sesión de caja cerrada."},
    };
    for (const auto& c : cases) {
        const auto l10n = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.locale)));
        // The expected text is decoded as UTF-8 because of its accents; read as Latin-1, the í of
        // "1 ítem" would become two characters and the row would fail. Locale, name and count are
        // streamed because no one of them alone identifies a row.
        EXPECT_EQ(c.text(*l10n, c.count), QString::fromUtf8(c.expected)) << c.locale << ' ' << c.name << ' ' << c.count;
    }
}

} // namespace
} // namespace mesavo::test
