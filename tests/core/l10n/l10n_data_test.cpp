#include "catalogue_data.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <iostream>
#include <set>

using mesavo::test::CatalogueData;

// The data check: lists every text still to be written, one line each. Portuguese (and so Brazilian, which
// inherits it) must be complete; English, Spanish and French gaps show the Portuguese text until written.
TEST(L10nData, EveryKeyHasATextInEveryLocale)
{
    const CatalogueData& data = CatalogueData::instance();
    std::map<std::string, int> gaps;
    for (const std::string locale : {"pt", "pt_BR", "en", "es", "fr"}) {
        for (const std::string& key : data.keys()) {
            const bool written = locale == "pt_BR" ? data.resolve(key, "pt_BR") || data.resolve(key, "pt")
                                                   : data.resolve(key, locale).has_value();
            if (!written) {
                std::cout << "missing " << locale << " text: " << key << '\n';
                ++gaps[locale];
            }
        }
    }
    for (const std::string locale : {"pt", "pt_BR", "en", "es", "fr"})
        std::cout << locale << ": " << gaps[locale] << " of " << data.keys().size() << " texts missing\n";
    for (const std::string locale : {"pt", "pt_BR", "en", "es", "fr"})
        EXPECT_EQ(gaps[locale], 0) << locale;
}

TEST(L10nData, KeysAreInCatalogueOrder)
{
    const std::vector<std::string> keys = CatalogueData::instance().keys();
    // std::string compares bytes; for ASCII keys that is code-point order.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end()) == keys.end());
}

// A text left in another language: a French text that is still the English one, or a Portuguese word of
// the program's vocabulary in an English, Spanish or French text. The texts that read the same in English
// and French are listed here.
TEST(L10nData, NoTextIsLeftInAnotherLanguage)
{
    const std::set<std::string> sameInEnglishAndFrench = {
        "Ticket", "Note", "note", "NOTE", "Type", "Date", "Message", "Menu", "Format", "Options", "Position",
        "Transactions", "Maintenance", "Normal", "Port", "Base", "Extras", "Stock", "Total", "Table", "Pizza",
        "Pizzas", "Story", "PDF", "PIX", "VIP", "EUR - Euro", "80mm (standard)", "English", "Français",
        "Español", "Português", "Português Brasil", "TOTAL: {1}", "Table {1}", "Top {1}", "{1} (Top 10)",
        "Base {1}", "Base: R$ {1}", "CNPJ: {1}", "LIM {1}", "Mode {1}", "Session {1}", "{1} session(s)",
        "{1} • Ref: {2}", "Ticket · {1}", "Tables", "Commission", "Commission (%)",
        // Units and place names of the online ordering settings.
        "min", "São Paulo (UTC−3)", "Cuiabá (UTC−4)", "Manaus (UTC−4)", "Rio Branco (UTC−5)",
        "UTC−4  •  Mato Grosso", "UTC−4  •  Mato Grosso do Sul", "UTC−4  •  Rondônia", "UTC−4  •  Roraima",
        "UTC−3  •  Bahia", "UTC−3  •  Tocantins", "UTC−2  •  Fernando de Noronha",
    };
    const QRegularExpression letters(QStringLiteral("[A-Za-z]{3}"));
    const CatalogueData& data = CatalogueData::instance();
    std::vector<std::string> leftInEnglish;
    for (const std::string& key : data.keys()) {
        const auto en = data.resolve(key, "en");
        const auto fr = data.resolve(key, "fr");
        if (!en || !fr || *en != *fr)
            continue;
        if (fr->is_string() && (sameInEnglishAndFrench.count(fr->get<std::string>()) ||
                                !letters.match(mesavo::test::toQString(*fr)).hasMatch()))
            continue;
        leftInEnglish.push_back(key);
    }
    EXPECT_EQ(leftInEnglish, std::vector<std::string>{}) << "French texts that are the English ones";

    const QStringList english{"Caixa", "caixa", "Pedido", "pedido", "Pedidos", "Garçom", "Cardápio", "Balcão",
                              "Estoque", "estoque", "Troco", "Mesa", "mesa", "Comanda", "Cliente", "Não", "você"};
    const QStringList spanish{"Caixa", "caixa", "Garçom", "Cardápio", "Balcão", "Estoque", "estoque", "Troco",
                              "Não", "não", "você", "Você"};
    const std::pair<std::string, QStringList> portuguese[] = {{"en", english}, {"es", spanish}, {"fr", english}};
    for (const auto& [locale, words] : portuguese) {
        const QRegularExpression word(QStringLiteral("(?<!\\w)(%1)(?!\\w)").arg(words.join(u'|')),
                                      QRegularExpression::UseUnicodePropertiesOption);
        for (const std::string& key : data.keys()) {
            const auto text = data.resolve(key, locale);
            const QString shown = text ? (text->is_string() ? mesavo::test::toQString(*text)
                                                            : QString::fromStdString(text->dump()))
                                       : QString();
            const auto found = word.match(shown);
            EXPECT_FALSE(found.hasMatch()) << locale << " " << key << ": Portuguese \""
                                           << found.captured(1).toStdString() << "\" in " << shown.toStdString();
        }
    }
}

// The program runs on a Linux desktop: no text may send the user to Windows, Android or OneDrive. The
// printer section's texts are listed apart while their own rework is under way.
TEST(L10nData, NoTextSpeaksOfAnotherPlatform)
{
    const std::set<std::string> printerSection = {
        "desktopPrinterDefault",  "desktopPrinterNoInstalledHint", "desktopPrinterOpenWindowsSettings",
        "desktopPrinterSubtitle", "desktopReceiptSettingsDescription", "desktopWindowsPrinter",
        "desktopWindowsPrinterDescription", "printerNoPairedFoundMessage", "setupPrinterInfoBanner",
    };
    const QRegularExpression otherPlatform(QStringLiteral("windows|android|onedrive"),
                                           QRegularExpression::CaseInsensitiveOption);
    const CatalogueData& data = CatalogueData::instance();
    for (const std::string& key : data.keys()) {
        if (printerSection.count(key))
            continue;
        for (const std::string locale : {"pt", "pt_BR", "en", "es", "fr"}) {
            const auto text = data.resolve(key, locale);
            const QString shown = text ? (text->is_string() ? mesavo::test::toQString(*text)
                                                            : QString::fromStdString(text->dump()))
                                       : QString();
            EXPECT_FALSE(otherPlatform.match(shown).hasMatch()) << locale << " " << key << ": " << shown.toStdString();
        }
    }
}
