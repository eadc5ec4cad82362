/*
 * Compares the generated message classes with the JSON data files and with texts written out here.
 * One test walks the whole catalogue by position, through the message index, with arguments passed
 * as strings. The smaller ones call the typed methods of single classes, so they also pin
 * parameter types and literal wording. The walk takes its expected texts from the shared
 * CatalogueData instance, so it needs the data files to be readable when the tests run.
 */
#include "catalogue_data.h"

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_es.h"
#include "l10n/app_localizations_fr.h"
#include "l10n/app_localizations_index.h"
#include "l10n/app_localizations_pt_br.h"

#include <gtest/gtest.h>

using namespace mesavo;
using mesavo::test::CatalogueData;
using mesavo::test::toQString;

namespace {

// A name that matches none of the four branches ends as French, so a locale added to a test's list
// needs a branch here first. In the catalogue walk a forgotten branch shows at the localeName()
// check.
std::unique_ptr<AppLocalizations> make(const std::string& locale)
{
    if (locale == "pt")
        return std::make_unique<AppLocalizationsPt>();
    if (locale == "pt_BR")
        return std::make_unique<AppLocalizationsPtBr>();
    if (locale == "en")
        return std::make_unique<AppLocalizationsEn>();
    if (locale == "es")
        return std::make_unique<AppLocalizationsEs>();
    return std::make_unique<AppLocalizationsFr>();
}

// Sample arguments by kind, and how the catalogue must show them.
struct Sample {
    // Input and expected output are kept apart because they can differ: a real passed as "10" must
    // be shown as "10.0".
    QString passed;
    QString shown;
};
// The position counts from 0. Integers alternate, 1234 at even positions and -5 at odd ones, so a
// grouping separator or a lost minus sign shows, and two neighbouring integers can be told apart.
Sample sampleFor(const std::string& kind, int position)
{
    if (kind == "integer")
        return position % 2 ? Sample{"-5", "-5"} : Sample{"1234", "1234"};
    if (kind == "real")
        return {"10", "10.0"};
    // The sample carries its own place, "<arg1>" at position 0 and "<arg2>" at position 1, so
    // swapped arguments change the text.
    return {QStringLiteral("<arg%1>").arg(position + 1), QStringLiteral("<arg%1>").arg(position + 1)};
}

// Marker {1} stands for samples[0], and each occurrence of a marker is replaced. The samples hold
// no braces, so a value already filled in can't be mistaken for a later marker.
QString fill(QString text, const std::vector<Sample>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        text.replace(QStringLiteral("{%1}").arg(i + 1), samples[i].shown);
    return text;
}

} // namespace

// Every key of the data files is a member of every class, in catalogue order, and shows the text the data files
// give that locale (the Portuguese one where it is still to be written).
TEST(AppLocalizations, EveryClassShowsTheTextsOfTheDataFiles)
{
    const CatalogueData& data = CatalogueData::instance();
    const std::vector<std::string> keys = data.keys();
    const auto index = l10n::messageIndex();
    // This must stop the test, since the loop below reads index[i] for each data key and would run
    // past the end of a shorter index.
    ASSERT_EQ(index.size(), keys.size());
    for (const std::string locale : {"pt", "pt_BR", "en", "es", "fr"}) {
        const auto catalogue = make(locale);
        EXPECT_EQ(catalogue->localeName(), QString::fromStdString(locale));
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string& key = keys[i];
            // Index and data are paired by position alone. Once one key is out of step the
            // following comparisons would set unrelated messages side by side, so the test ends at
            // the first mismatch.
            ASSERT_EQ(index[i].key, key);
            const std::vector<std::string> kinds = data.argumentKinds(key);
            // Checked before text() is called, because the list passed below has one entry per
            // kind in the data files.
            ASSERT_EQ(index[i].argumentCount, int(kinds.size())) << key;
            const auto text = data.shown(key, locale);
            // Null means that neither the locale nor pt has a text. Going on would make the string
            // conversion below throw instead of naming the locale and key.
            ASSERT_FALSE(text.is_null()) << locale << " " << key;
            // A plural entry is an object with "lead", "one" and "other" rather than a string. The
            // "one" text spells out its number, so it is taken as it stands, while "other" has {1}
            // filled in: lead "Há " and other "{1} itens" must give "Há 2 itens" for 2.
            if (data.isPlural(key)) {
                const QString lead = toQString(text["lead"]);
                EXPECT_EQ(index[i].text(*catalogue, {"1"}), lead + toQString(text["one"])) << locale << " " << key;
                EXPECT_EQ(index[i].text(*catalogue, {"2"}), lead + toQString(text["other"]).replace("{1}", "2"))
                    << locale << " " << key;
                continue;
            }
            // The walk fills two lists in step: the strings handed to the message and the samples
            // from which the expected text is built.
            std::vector<Sample> samples;
            QStringList passed;
            for (size_t p = 0; p < kinds.size(); ++p) {
                samples.push_back(sampleFor(kinds[p], int(p)));
                passed << samples.back().passed;
            }
            EXPECT_EQ(index[i].text(*catalogue, passed), fill(toQString(text), samples)) << locale << " " << key;
        }
    }
}

TEST(AppLocalizations, SampleTextsPerLocale)
{
    struct Case {
        std::string locale;
        QString cancel;
        QString afterHours;
        QString connected;
    };
    const Case cases[] = {
        {"pt", "Cancelar", "Após 3 horas", "2 conectado(s), 1 a aguardar aprovação"},
        {"pt_BR", "Cancelar", "Após 3 horas", "2 conectado(s), 1 aguardando aprovação"},
        {"en", "Cancel", "After 3 hours", "2 connected, 1 pending approval"},
        {"es", "Cancelar", "Después de 3 horas", "2 conectado(s), 1 pendiente(s) de aprobación"},
        {"fr", "Annuler", "Après 3 heures", "2 connecté(s), 1 en attente d'approbation"},
    };
    for (const Case& c : cases) {
        const auto catalogue = make(c.locale);
        EXPECT_EQ(catalogue->cancel(), c.cancel) << c.locale;
        EXPECT_EQ(catalogue->cashReminderAfterHours(3), c.afterHours) << c.locale;
        // The two counts differ, so a text that mixes up its arguments fails: en must read "2
        // connected, 1 pending approval", not the reverse.
        EXPECT_EQ(catalogue->networkConnectedAndPending(2, 1), c.connected) << c.locale;
    }
}

// Fixed texts of different areas (cash, production, catalogue) in the translated locales, beside a message with
// arguments, so a slip in one locale file (a shifted or missing text) shows.
TEST(AppLocalizations, TranslatedTextsOfDifferentAreas)
{
    struct Case {
        std::string locale;
        QString closeCash;
        QString kitchenTicket;
        QString activateProduct;
        QString registerOpen;
    };
    const Case cases[] = {
        {"en", "Close Register", "Kitchen ticket", "Activate product", "Your register has been open for 5 hours."},
        {"es", "Cerrar caja", "Comanda de cocina", "Activar producto", "La caja lleva abierta 5 horas."},
        {"fr", "Clôturer la caisse", "Bon de cuisine", "Activer le produit", "Votre caisse est ouverte depuis 5 heures."},
    };
    for (const Case& c : cases) {
        const auto catalogue = make(c.locale);
        EXPECT_EQ(catalogue->closeCash(), c.closeCash) << c.locale;
        EXPECT_EQ(catalogue->uiViaCozinha(), c.kitchenTicket) << c.locale;
        EXPECT_EQ(catalogue->activateProduct(), c.activateProduct) << c.locale;
        EXPECT_EQ(catalogue->cashReminderDurationBody(5), c.registerOpen) << c.locale;
    }
}

// Where other descriptions of these messages disagree with the message tables, the tables hold.
TEST(AppLocalizations, TablesWinOverOtherDescriptions)
{
    const AppLocalizationsPt pt;
    EXPECT_EQ(pt.uiPedidos(), "Pedidos"); // callable without arguments
    EXPECT_EQ(AppLocalizationsEn().uiPedidos(), "Orders");
    // Two backslashes and the letter n, not a line break.
    const QString noLog = pt.uiNenhumLogDisponivelRealizeOperacaoBackupGerarLogs();
    EXPECT_EQ(noLog, QStringLiteral("Nenhum log disponível.\\\\nRealize uma operação de backup para gerar logs."));
    // The literal above shrinks to two backslashes and an n when compiled; this check makes it
    // plain that no real line break got in.
    EXPECT_FALSE(noLog.contains(u'\n'));
    EXPECT_EQ(pt.errorUnsafeChangeSaleMode(),
              "Não é seguro alterar entre Unidade e Peso em um produto que já teve pedidos. Duplique o produto para "
              "manter o histórico.");
}

TEST(AppLocalizations, ArgumentsAreShownByTheirKind)
{
    const AppLocalizationsPt pt;
    // No grouping separator is added: 1234 stays "1234", not "1.234".
    EXPECT_EQ(pt.cashReminderAfterHours(1234), "Após 1234 horas");
    EXPECT_EQ(pt.cashReminderAfterHours(-5), "Após -5 horas");
    // The fee's percent comes formatted in the language's separator.
    EXPECT_EQ(pt.serviceFeePercent(QStringLiteral("10")), "Taxa de serviço (10%)");
    EXPECT_EQ(pt.serviceFeePercent(QStringLiteral("12,5")), "Taxa de serviço (12,5%)");
    // A parameter of no fixed kind takes texts and numbers alike.
    EXPECT_EQ(pt.uiHM(2, "05"), "2h 05m");
    // A double keeps at least one fraction digit, so 10.0 reads "10.0". A string passes through
    // untouched, comma included, as the "7,5" case shows.
    EXPECT_EQ(pt.historyDescServiceFeeApplied(10.0), "Taxa de serviço: 10.0%");
    EXPECT_EQ(pt.historyDescServiceFeeApplied(12.5), "Taxa de serviço: 12.5%");
    EXPECT_EQ(pt.historyDescServiceFeeApplied(QStringLiteral("7,5")), "Taxa de serviço: 7,5%");
    // An argument may stand first, and several in a row.
    EXPECT_EQ(AppLocalizationsEs().historyDateAt("05/03/2026", "14:00"), "05/03/2026 a las 14:00");
}

TEST(AppLocalizations, PluralTakesTheOneTextOnlyForOne)
{
    struct Case {
        std::string locale;
        qint64 count;
        QString text;
    };
    // The count 21 ends in 1 and still takes the plural text, since just the exact count 1 reads
    // in the singular.
    const Case cases[] = {
        {"pt", 1, "Valor sugerido com desconto dividido entre 1 produto"},
        {"pt", 2, "Valor sugerido com desconto dividido entre 2 produtos"},
        {"pt_BR", 1, "Valor sugerido com desconto dividido entre 1 produto"},
        {"en", 1, "Suggested value with discount split across 1 product"},
        {"en", 2, "Suggested value with discount split across 2 products"},
        {"es", 21, "Valor sugerido con descuento dividido entre 21 productos"},
        // The "one" category of pt and fr holds 0 too, but the "one" texts spell out 1.
        {"pt", 0, "Valor sugerido com desconto dividido entre 0 produtos"},
        {"fr", 0, "Valeur suggérée avec remise répartie entre 0 produits"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(make(c.locale)->uiSuggestedValueDiscountSplit(c.count), c.text) << c.locale << " " << c.count;
}

TEST(AppLocalizations, BrazilianOverridesSomeTextsAndInheritsTheRest)
{
    const AppLocalizationsPtBr br;
    const AppLocalizationsPt pt;
    EXPECT_EQ(br.allowNegativeStock(), "Permitir estoque negativo");
    EXPECT_EQ(pt.allowNegativeStock(), "Permitir stock negativo");
    EXPECT_EQ(br.cashClosingNote(), "Nota de fechamento");
    // Equality with pt is how an inherited text looks from outside. An override with the same
    // words would pass too, so this pins the wording and not where it is defined.
    EXPECT_EQ(br.cashClosingNote(), pt.cashClosingNote());
    EXPECT_EQ(br.cashReminderDurationBody(4), "Seu caixa está aberto há 4 horas.");
    EXPECT_EQ(br.share(), "Compartilhar");
    EXPECT_EQ(pt.share(), "Partilhar");
}

TEST(AppLocalizations, SharedTextsFollowTheirKey)
{
    const AppLocalizationsEn en;
    // Two keys that share their texts are compared with each other and then one with a literal;
    // the first check alone would also pass if both were wrong in the same way.
    EXPECT_EQ(en.reportReceivedLabel(), en.uiRecebido());
    EXPECT_EQ(en.reportReceivedLabel(), "Received");
    EXPECT_EQ(AppLocalizationsPtBr().shareLabel(), "Compartilhar");
    EXPECT_EQ(AppLocalizationsFr().cancelLabel(), "Annuler");
}

TEST(AppLocalizations, KeywordKeysTakeATrailingUnderscore)
{
    // The key is "delete", which C++ reserves, so the method can't bear the bare name.
    EXPECT_EQ(AppLocalizationsPt().delete_(), "Excluir");
}
