#include "catalogue_data.h"

#include <gtest/gtest.h>
#include <iostream>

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
