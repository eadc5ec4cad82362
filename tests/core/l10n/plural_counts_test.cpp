/*
 * Checks four counted messages in the singular for 1 and in the plural for other counts, down to
 * the full wording in each language. A table row pairs a callable, which picks the message, with a
 * locale, a count and the expected text. One loop then looks up the catalogue for the row's locale
 * name, calls the message on it and compares. A new message therefore needs a callable and its
 * rows, with no change to the loop.
 */
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

#include <functional>

namespace mesavo {
namespace {

// Counts on the screens read in the singular for exactly one, in every language.
TEST(PluralCounts, OneReadsInTheSingularAndOtherCountsInThePlural)
{
    using Message = std::function<QString(const AppLocalizations&, qint64)>;
    // "message" is just a label for the failure output; "text" is what gets called, so the two
    // must be kept in step in each row.
    struct Case {
        const char* message;
        Message text;
        const char* locale;
        qint64 count;
        QString expected;
    };
    // The wrappers give the four methods one common type. They capture nothing and receive the
    // catalogue as a parameter, so the same callable serves rows of different locales.
    const Message products = [](const AppLocalizations& t, qint64 n) { return t.catalogProductCount(n); };
    const Message categories = [](const AppLocalizations& t, qint64 n) { return t.catalogCategoryCount(n); };
    const Message phones = [](const AppLocalizations& t, qint64 n) { return t.serverPagePhonesConnected(n); };
    const Message losing = [](const AppLocalizations& t, qint64 n) { return t.serverPageStopLosesAccess(n); };
    // Zero is listed because it must read in the plural, as in "0 produtos". The phone rows also
    // tell the two kinds of Portuguese apart, "telemóvel ligado" for pt and "celular conectado"
    // for pt_BR, which the product rows don't. In the last group the verb changes with the count
    // as well, "perderá" for 1 and "perderão" for 2, so replacing the noun alone would not be
    // enough.
    const Case cases[] = {
        {"products", products, "pt_BR", 1, "1 produto"},
        {"products", products, "pt_BR", 2, "2 produtos"},
        {"products", products, "pt", 0, "0 produtos"},
        {"products", products, "en", 1, "1 product"},
        {"products", products, "en", 3, "3 products"},
        {"products", products, "es", 1, "1 producto"},
        {"products", products, "es", 12, "12 productos"},
        {"products", products, "fr", 1, "1 produit"},
        {"products", products, "fr", 2, "2 produits"},
        {"categories", categories, "pt_BR", 1, "1 categoria"},
        {"categories", categories, "pt_BR", 4, "4 categorias"},
        {"categories", categories, "en", 1, "1 category"},
        {"categories", categories, "en", 2, "2 categories"},
        {"categories", categories, "es", 1, "1 categoría"},
        {"categories", categories, "es", 5, "5 categorías"},
        {"categories", categories, "fr", 1, "1 catégorie"},
        {"categories", categories, "fr", 2, "2 catégories"},
        {"phones", phones, "pt_BR", 1, "1 celular conectado"},
        {"phones", phones, "pt_BR", 2, "2 celulares conectados"},
        {"phones", phones, "pt", 1, "1 telemóvel ligado"},
        {"phones", phones, "pt", 3, "3 telemóveis ligados"},
        {"phones", phones, "en", 1, "1 phone connected"},
        {"phones", phones, "en", 0, "0 phones connected"},
        {"phones", phones, "es", 1, "1 teléfono conectado"},
        {"phones", phones, "es", 2, "2 teléfonos conectados"},
        {"phones", phones, "fr", 1, "1 téléphone connecté"},
        {"phones", phones, "fr", 2, "2 téléphones connectés"},
        {"losing", losing, "pt_BR", 1, "1 celular conectado perderá acesso aos pedidos."},
        {"losing", losing, "pt_BR", 2, "2 celulares conectados perderão acesso aos pedidos."},
        {"losing", losing, "en", 1, "1 connected phone will lose access to the orders."},
        {"losing", losing, "en", 2, "2 connected phones will lose access to the orders."},
        {"losing", losing, "es", 1, "1 teléfono conectado perderá el acceso a los pedidos."},
        {"losing", losing, "es", 2, "2 teléfonos conectados perderán el acceso a los pedidos."},
        {"losing", losing, "fr", 1, "1 téléphone connecté perdra l'accès aux commandes."},
        {"losing", losing, "fr", 2, "2 téléphones connectés perdront l'accès aux commandes."},
    };
    for (const Case& c : cases) {
        // The locale goes in by name, so these rows also depend on fromName() and the lookup
        // picking the right class; a wrong pick shows up as a text in another language.
        const auto t = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.locale)));
        // Rows share this one line, so label, locale and count are printed to tell which one
        // failed.
        EXPECT_EQ(c.text(*t, c.count), c.expected) << c.message << " " << c.locale << " " << c.count;
    }
}

} // namespace
} // namespace mesavo
