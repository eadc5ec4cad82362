/*
 * Checks how products and categories become the sections of a product picker. The fixture supplies
 * a small catalogue that the tests extend or switch off before building sections from it, with a
 * search text and the remembered open or closed flags. Two helpers flatten the result to ids, so
 * order and content can be compared in one step. The folding used for searching is tested on its
 * own first.
 */
#include "item_fixtures.h"

#include "items/picker_sections.h"

#include <gtest/gtest.h>

namespace mesavo::items_test::sections {

QStringList sectionIds(const QList<PickerSection>& list)
{
    QStringList ids;
    for (const auto& s : list)
        ids.append(s.id);
    return ids;
}

// Walks the sections in order, then the products inside each, so one flat list checks both the
// section order and the order within a section.
QStringList productIds(const QList<PickerSection>& list)
{
    QStringList ids;
    for (const auto& s : list)
        for (const auto& p : s.products)
            ids.append(p.id);
    return ids;
}

TEST(ItemPickerFolding, FoldsExactlyTheSixRows)
{
    // Folding lowers the case and strips only the listed accents. The diaeresis and the tilde on n
    // stay: "Ä" becomes "ä", not "a".
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"ÁÀÂÃáàâã", u"aaaaaaaa"}, {u"ÉÈÊéèê", u"eeeeee"}, {u"ÍÌÎíìî", u"iiiiii"},
        {u"ÓÒÔÕóòôõ", u"oooooooo"}, {u"ÚÙÛúùû", u"uuuuuu"}, {u"Çç", u"cc"},
        {u"üñÄëï", u"üñäëï"}, {u"Açaí", u"acai"}, {u"Pão", u"pao"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldSearchText(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
}

class ItemPickerSections : public ::testing::Test {
protected:
    // Sort orders differ from list order on purpose: "food" (1) must come before "drinks" (2).
    // "extras" has the lowest number, yet its adicional type keeps it out of the sections.
    QList<Category> categories{
        makeCategory(QStringLiteral("drinks"), QStringLiteral("Bebidas"), 2),
        makeCategory(QStringLiteral("food"), QStringLiteral("Lanches"), 1),
        makeCategory(QStringLiteral("extras"), QStringLiteral("Extras"), 0, CategoryType::adicional),
        makeCategory(QStringLiteral("pizza"), QStringLiteral("Pizzas"), 3, CategoryType::pizza),
    };
    // "ghost" points to a category that is not in the list, so it is not offered. The last three
    // have no category and land in the section "_".
    QList<Product> products{
        makeProduct(QStringLiteral("acai"), QStringLiteral("Açaí"), QStringLiteral("food"), 10, 2),
        makeProduct(QStringLiteral("pao"), QStringLiteral("Pão de queijo"), QStringLiteral("food"), 5, 1),
        makeProduct(QStringLiteral("cola"), QStringLiteral("Cola"), QStringLiteral("drinks")),
        makeProduct(QStringLiteral("bacon"), QStringLiteral("Bacon"), QStringLiteral("extras")),
        makeProduct(QStringLiteral("ghost"), QStringLiteral("Ghost"), QStringLiteral("gone")),
        makeProduct(QStringLiteral("marg"), QStringLiteral("Margherita"), QStringLiteral("pizza")),
        makeProduct(QStringLiteral("z"), QStringLiteral("zebra")),
        makeProduct(QStringLiteral("e"), QStringLiteral("Égua")),
        makeProduct(QStringLiteral("b"), QStringLiteral("Banana")),
    };
};

TEST_F(ItemPickerSections, OffersAndOrdersByTheRules)
{
    products.append(makeProduct(QStringLiteral("off"), QStringLiteral("Desligado"), QStringLiteral("food")));
    products.last().active = false;
    // Searches are trimmed and folded like the names, so " PAO " finds "Pão de queijo", and
    // sections without a match are left out. "bacon", "ghost" and "deslig" do match a name, but
    // those products are not offered at all. In "_", "Égua" sorts after "zebra": ordering does not
    // fold accents, although the search does.
    const struct {
        const char* search;
        QStringList sections;
        QStringList products;
    } cases[] = {
        {"", {"food", "drinks", "pizza", "_"}, {"pao", "acai", "cola", "marg", "b", "z", "e"}},
        {"   ", {"food", "drinks", "pizza", "_"}, {"pao", "acai", "cola", "marg", "b", "z", "e"}},
        {"acai", {"food"}, {"acai"}},
        {" PAO ", {"food"}, {"pao"}},
        {"a", {"food", "drinks", "pizza", "_"}, {"pao", "acai", "cola", "marg", "b", "z", "e"}},
        {"bacon", {}, {}},
        {"ghost", {}, {}},
        {"deslig", {}, {}},
        {"egua", {"_"}, {"e"}},
    };
    for (const auto& c : cases) {
        const auto built = buildPickerSections(products, categories, QString::fromUtf8(c.search), {});
        EXPECT_EQ(sectionIds(built), c.sections) << c.search;
        EXPECT_EQ(productIds(built), c.products) << c.search;
    }
    const auto all = buildPickerSections(products, categories, {}, {});
    EXPECT_EQ(all.last().title, QStringLiteral("Outros"));
    // Ten products less the inactive "off", the adicional "bacon" and the orphan "ghost" leave
    // seven.
    EXPECT_EQ(countPickerProducts(all), 7);
}

TEST_F(ItemPickerSections, ExpansionIsRememberedByTitle)
{
    categories.append(makeCategory(QStringLiteral("food2"), QStringLiteral("Lanches"), 5));
    categories.append(makeCategory(QStringLiteral("outros"), QStringLiteral("Outros"), 6));
    products.append(makeProduct(QStringLiteral("x"), QStringLiteral("X-Tudo"), QStringLiteral("food2")));
    products.append(makeProduct(QStringLiteral("o"), QStringLiteral("Outro"), QStringLiteral("outros")));
    auto built = buildPickerSections(products, categories, {}, {});
    ASSERT_EQ(sectionIds(built), (QStringList{"food", "drinks", "pizza", "food2", "outros", "_"}));
    for (const auto& s : built)
        EXPECT_TRUE(s.expanded);
    // The later of two equal titles wins when the flags are stored.
    built[0].expanded = true;
    built[3].expanded = false;
    built[1].expanded = false;
    built[4].expanded = false;
    RememberedExpansion remembered;
    rememberExpansion(built, remembered);
    // Flags are stored under the title, so sections sharing a title come back with the same flag.
    // "Lanches" gets true from index 0, then false from index 3, and both reopen closed; "Outros"
    // gets false from index 4, then true from the untouched index 5.
    const auto again = buildPickerSections(products, categories, {}, remembered);
    QList<bool> flags;
    for (const auto& s : again)
        flags.append(s.expanded);
    // "Outros" of the uncategorised products comes last, so it overrides the category of that name.
    EXPECT_EQ(flags, (QList<bool>{false, false, true, false, true, true}));
    // A renamed category starts open again.
    categories[0].name = QStringLiteral("Drinks");
    // Index 1 is the renamed category: it is first in the list, but its sort order 2 puts it after
    // "food".
    EXPECT_TRUE(buildPickerSections(products, categories, {}, remembered)[1].expanded);
}

TEST_F(ItemPickerSections, NothingOfferedGivesNoSections)
{
    for (auto& p : products)
        p.active = false;
    // Categories alone yield nothing; a section needs at least one offered product.
    EXPECT_TRUE(buildPickerSections(products, categories, {}, {}).isEmpty());
    EXPECT_TRUE(buildPickerSections({}, {}, QStringLiteral("x"), {}).isEmpty());
}

} // namespace mesavo::items_test::sections
