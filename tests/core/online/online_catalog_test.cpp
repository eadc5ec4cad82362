/*
 * Pins down how the local catalog becomes the online menu's data: the JSON document built from
 * categories and products, the image type read from a file's first bytes, and the staging of
 * product photos under their hashes. The document tests build values in memory and compare dumped
 * text, so member order counts. The staging tests make a temporary directory the application
 * documents folder and put photos there; stageOnlineImages then writes the hashes into the catalog
 * it is given and returns the list of images. Refusals arrive as OnlineCatalogError, and the tests
 * that compare their texts fix the language first.
 */
#include "online/online_catalog.h"
#include "online/online_menu_exception.h"
#include "state/store/app_folders.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

namespace mesavo::online {
namespace {

using Json = nlohmann::ordered_json;

Category onlineTestCategory(const char* id, const char* name, CategoryType type)
{
    Category c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.type = type;
    return c;
}

// Whatever is not set here keeps the default that the golden text shows: active, standard kind,
// sold by unit and without a category. The literals are read as UTF-8 because names such as "Açaí"
// hold accents.
Product onlineTestProduct(const char* id, const char* name, double price)
{
    Product p;
    p.id = QString::fromUtf8(id);
    p.name = QString::fromUtf8(name);
    p.price = price;
    return p;
}

// Each list but the borders has an inactive entry, and not every flavour has a price for every
// size, so one configuration exercises the filtering, the sorting and the choice of a price.
PizzaCategoryConfig onlineTestPizza()
{
    PizzaCategoryConfig config;
    config.pricingRule = PizzaPricingRule::highestFlavor;
    // After the name come the place in the order, the fixed price, the highest number of flavours
    // and whether the size is active; the exported sizes show the same values.
    PizzaVariation small{QStringLiteral("s1"), QStringLiteral("Broto"), 0, 0, 1, true};
    PizzaVariation large{QStringLiteral("s2"), QStringLiteral("Grande"), 1, 0, 4, true};
    PizzaVariation giant{QStringLiteral("s3"), QStringLiteral("Gigante"), 2, 0, 4, false};
    config.variations = {large, small, giant}; // sorted by their order, not their place
    PizzaFlavor calabresa;
    calabresa.id = QStringLiteral("f1");
    calabresa.name = QStringLiteral("Calabresa");
    calabresa.sortOrder = 0;
    // Neither active flavour has a price for s1, so that size is exported at 0 cents under the
    // highest-flavour rule.
    calabresa.priceByVariationId.insert(QStringLiteral("s2"), 40);
    calabresa.priceByVariationId.insert(QStringLiteral("s3"), 50); // an inactive size: no member
    PizzaFlavor mussarela;
    mussarela.id = QStringLiteral("f2");
    mussarela.name = QStringLiteral("Mussarela");
    mussarela.sortOrder = 1;
    mussarela.priceByVariationId.insert(QStringLiteral("s2"), 35.5);
    PizzaFlavor retired;
    retired.id = QStringLiteral("f3");
    retired.name = QStringLiteral("Antiga");
    retired.active = false;
    // Were this inactive flavour counted, Broto would cost 100 cents instead of 0.
    retired.priceByVariationId.insert(QStringLiteral("s1"), 1);
    config.flavors = {calabresa, mussarela, retired};
    PizzaBorderOption catupiry;
    catupiry.id = QStringLiteral("b1");
    catupiry.name = QStringLiteral("Catupiry");
    // A border's price is exported with the border only. It does not enter the size's price, which
    // stays 0 for s1 in spite of this 5.
    catupiry.priceByVariationId.insert(QStringLiteral("s1"), 5);
    catupiry.priceByVariationId.insert(QStringLiteral("s2"), 7);
    config.borders = {catupiry};
    return config;
}

// Every case of the document in one catalog: an inactive product, a deleted category, stock 0, pizza
// pricing with an inactive size, a dropped additional id and an empty category.
TEST(OnlineCatalogDocument, MatchesItsGoldenText)
{
    const QList<Category> categories{onlineTestCategory("c1", "Lanches", CategoryType::principal),
                                     onlineTestCategory("c2", "Adicionais", CategoryType::adicional),
                                     onlineTestCategory("c3", "Pizzas", CategoryType::pizza),
                                     onlineTestCategory("c4", "Vazia", CategoryType::principal)};
    Product burger = onlineTestProduct("p1", "X-Búrguer", 19.99);
    burger.categoryId = QStringLiteral("c1");
    // Only c2 survives: c1 exists but is not an additional category, and no category has the id
    // "gone".
    burger.additionalCategoryIds = {QStringLiteral("c2"), QStringLiteral("c1"), QStringLiteral("gone")};
    burger.menuDescription = QStringLiteral("Pão, carne");
    burger.menuBadges = {MenuProductBadge::spicy, MenuProductBadge::bestSeller};
    burger.highlightInMenu = true;
    burger.stockTracking = true;
    burger.stock = 3;
    Product inactive = onlineTestProduct("p2", "Fora", 5);
    // An inactive product is left out altogether, so the document goes from p1 to p3.
    inactive.active = false;
    // 10.125 is exact in binary, so the product with 100 is exactly 1012.5 and is rounded up to
    // 1013.
    Product soda = onlineTestProduct("p3", "Refri", 10.125);
    // An id that matches no category in the list is exported as null.
    soda.categoryId = QStringLiteral("deleted");
    soda.stockTracking = true;
    // With stock tracking on, a stock of 0 makes the product unavailable, yet it stays in the
    // document.
    soda.stock = 0;
    // The 99 is not used. Grande costs 40 or 35.5 depending on the flavour and is exported at the
    // lower price, 3550 cents. Broto has no price and gives 0; the product takes 3550, not that 0.
    Product pizza = onlineTestProduct("p4", "Pizza", 99);
    pizza.kind = ProductKind::pizza;
    pizza.categoryId = QStringLiteral("c3");
    pizza.pizzaConfig = onlineTestPizza();
    Product acai = onlineTestProduct("p5", "Açaí", 0.285);
    acai.saleMode = ProductSaleMode::weight;
    acai.stock = 0; // no stock tracking: available at any stock

    const Json document = exportOnlineCatalog(categories, {burger, inactive, soda, pizza, acai});
    const std::string expected =
        R"({"categories":[{"id":"c1","name":"Lanches","kind":"principal"},{"id":"c2","name":"Adicionais","kind":"adicional"},)"
        R"({"id":"c3","name":"Pizzas","kind":"pizza"},{"id":"c4","name":"Vazia","kind":"principal"}],"products":[)"
        R"({"id":"p1","name":"X-Búrguer","description":"Pão, carne","categoryId":"c1","priceCents":1999,"saleMode":"unit",)"
        R"("available":true,"menuBadges":["spicy","bestSeller"],"highlightInMenu":true,"kind":"standard",)"
        R"("additionalCategoryIds":["c2"],"variations":[]},)"
        R"({"id":"p3","name":"Refri","description":null,"categoryId":null,"priceCents":1013,"saleMode":"unit",)"
        R"("available":false,"menuBadges":[],"highlightInMenu":false,"kind":"standard","additionalCategoryIds":[],"variations":[]},)"
        R"({"id":"p4","name":"Pizza","description":null,"categoryId":"c3","priceCents":3550,"saleMode":"unit",)"
        R"("available":true,"menuBadges":[],"highlightInMenu":false,"kind":"pizza","pizzaConfig":{"pricingRule":"highest_flavor",)"
        R"("variations":[{"id":"s1","name":"Broto","fixedPriceCents":0,"maxFlavorCount":1},{"id":"s2","name":"Grande",)"
        R"("fixedPriceCents":0,"maxFlavorCount":4}],"flavors":[{"id":"f1","name":"Calabresa","prices":{"s2":4000}},)"
        R"({"id":"f2","name":"Mussarela","prices":{"s2":3550}}],"borders":[{"id":"b1","name":"Catupiry","prices":{"s1":500,"s2":700}}]},)"
        R"("additionalCategoryIds":[],"variations":[{"id":"s1","name":"Broto","priceCents":0},{"id":"s2","name":"Grande","priceCents":3550}]},)"
        R"({"id":"p5","name":"Açaí","description":null,"categoryId":null,"priceCents":28,"saleMode":"weight",)"
        R"("available":true,"menuBadges":[],"highlightInMenu":false,"kind":"standard","additionalCategoryIds":[],"variations":[]}]})";
    // Comparing text instead of JSON values makes the order of members and the unescaped accents
    // part of the check.
    EXPECT_EQ(document.dump(), expected);
}

TEST(OnlineCatalogDocument, FixedSizePricesComeFromTheSizes)
{
    PizzaCategoryConfig config = onlineTestPizza();
    config.pricingRule = PizzaPricingRule::fixedByVariation;
    // The list was built as large, small, giant, so index 0 is Grande although its place in the
    // order comes second.
    config.variations[0].fixedPrice = 60; // s2
    config.variations[1].fixedPrice = 45.5; // s1
    Product pizza = onlineTestProduct("p", "Pizza", 0);
    pizza.kind = ProductKind::pizza;
    pizza.pizzaConfig = config;
    const Json product = exportOnlineCatalog({}, {pizza})["products"][0];
    // The product takes the lowest size price: 45.5 against 60 gives 4550. The flavour prices of
    // 40 and 35.5 are still in the configuration and play no part under this rule.
    EXPECT_EQ(product["priceCents"], 4550);
    EXPECT_EQ(product["variations"].dump(),
              R"([{"id":"s1","name":"Broto","priceCents":4550},{"id":"s2","name":"Grande","priceCents":6000}])");
    // The export sorts the sizes, so s2 is at index 1 here but at index 0 in the configuration.
    EXPECT_EQ(product["pizzaConfig"]["variations"][1]["fixedPriceCents"], 6000);
}

TEST(OnlineCatalogDocument, PricesBecomeCentsOrStopTheExport)
{
    // The refusal is compared in Brazilian Portuguese, so the language is fixed before the export
    // can raise it.
    const mesavo::test::ScopedLocale brazilianTexts{QStringLiteral("en_US"), QStringLiteral("pt_BR")};
    struct Case {
        double price;
        std::optional<qint64> cents; // none: refused
    };
    // Both ends of the range are accepted, 0 and 1000000, and one cent beyond either is refused.
    // NaN has a row of its own because it compares false with both bounds, so a test for values
    // outside the range would let it through.
    const Case cases[] = {
        {10.125, 1013},
        {19.99, 1999},
        {0.285, 28}, // the double product lies just below 28.5
        {0, 0},
        {1000000, 100000000},
        {-0.01, std::nullopt},
        {1000000.01, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        const QList<Product> products{onlineTestProduct("p", "P", c.price)};
        if (c.cents) {
            EXPECT_EQ(exportOnlineCatalog({}, products)["products"][0]["priceCents"], *c.cents);
            continue;
        }
        try {
            exportOnlineCatalog({}, products);
            // Reached only when nothing was raised. The try block stands in for EXPECT_THROW
            // because the message is compared too.
            ADD_FAILURE() << "accepted";
        } catch (const OnlineCatalogError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Revise os preços do catálogo antes de publicar."));
        }
    }
}

TEST(OnlineCatalogDocument, ABadFlavourPriceStopsTheWholeExport)
{
    Product good = onlineTestProduct("a", "A", 1);
    Product pizza = onlineTestProduct("p", "Pizza", 0);
    pizza.kind = ProductKind::pizza;
    PizzaCategoryConfig config = onlineTestPizza();
    // s1 is an active size and f1 an active flavour, so this price would be exported; one on an
    // inactive entry would not show the same thing.
    config.flavors[0].priceByVariationId.insert(QStringLiteral("s1"), -1);
    pizza.pizzaConfig = config;
    // The good product comes first, which shows that no partial document is returned for the
    // products before the bad one.
    EXPECT_THROW(exportOnlineCatalog({}, {good, pizza}), OnlineCatalogError);
}

TEST(OnlineImageMime, ReadsTheLeadingBytes)
{
    const mesavo::test::ScopedLocale brazilianTexts{QStringLiteral("en_US"), QStringLiteral("pt_BR")};
    struct Case {
        QByteArray bytes;
        const char* mime; // nullptr: refused
    };
    // Each accepted signature is paired with one cut a byte short: JPEG needs 3 bytes, PNG 8, and
    // WebP 12, with RIFF at the start and WEBP from the ninth byte. The explicit lengths matter
    // for the WebP rows, since QByteArray would otherwise end the text at its first zero byte.
    const Case cases[] = {
        {QByteArray("\xFF\xD8\xFF") + QByteArray(6, 'x'), "image/jpeg"},
        {QByteArray("\xFF\xD8"), nullptr},
        {QByteArray("\x89PNG\r\n\x1A\n", 8), "image/png"},
        {QByteArray("\x89PNG\r\n\x1A", 7), nullptr},
        {QByteArray("RIFF\0\0\0\0WEBP", 12), "image/webp"},
        {QByteArray("RIFF\0\0\0\0WEB", 11), nullptr},
        {QByteArray("GIF89a......"), nullptr},
    };
    for (const Case& c : cases) {
        // Traced in hexadecimal because the bytes are not printable text.
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        if (c.mime) {
            EXPECT_EQ(onlineImageMime(c.bytes), QString::fromLatin1(c.mime));
            continue;
        }
        try {
            onlineImageMime(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const OnlineCatalogError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Use fotos JPEG, PNG ou WebP no cardápio."));
        }
    }
}

// Gives each test an application documents folder of its own; only photos inside it count as the
// program's pictures.
class OnlineImageStaging : public ::testing::Test {
protected:
    void SetUp() override { setApplicationDocumentsFolder(data.path()); }
    // Runs before the fixture's members are destroyed, so the setting is cleared while the folder
    // still exists and no later test is left pointing at a removed one.
    void TearDown() override { setApplicationDocumentsFolder(QString()); }

    // The refusals in Brazilian Portuguese, the store's default.
    mesavo::test::ScopedLocale brazilianTexts{QStringLiteral("en_US"), QStringLiteral("pt_BR")};

    QString photo(const QString& name, const QByteArray& bytes)
    {
        const QString path = data.filePath(name);
        QFile file(path);
        // An expectation, since the fatal assertions need a function that returns void. The local
        // QFile is flushed and closed on return, so the path can be read at once.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Holds just what staging needs: the id to find a product's photo and the name for the refusal
    // texts.
    static Json catalogOf(const QStringList& names)
    {
        Json products = Json::array();
        for (const QString& name : names)
            products.push_back(Json{{"id", name.toStdString()}, {"name", name.toStdString()}});
        return Json{{"categories", Json::array()}, {"products", products}};
    }

    test::TempDataDir data;
    // The tests never create this folder; staging does.
    QString images() const { return data.filePath(QStringLiteral("online-menu/dev-images")); }
};

TEST_F(OnlineImageStaging, SharedPhotosGiveTwoEntriesAndOneFile)
{
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF") + QByteArray(100, 'j');
    const QString shared = photo(QStringLiteral("produto_cardapio_1.jpg"), jpeg);
    // The SHA-256 of the whole file, in lower-case hexadecimal, is both the value sent and the
    // name of the staged file.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256).toHex());
    Json catalog = catalogOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // A path of blanks counts as no photo: c gets neither an entry nor a hash, and no refusal is
    // raised for it.
    const Json entries = stageOnlineImages(catalog, {{QStringLiteral("a"), shared}, {QStringLiteral("b"), shared},
                                                     {QStringLiteral("c"), QStringLiteral("   ")}},
                                           images());
    EXPECT_EQ(entries.dump(), R"([{"productId":"a","hash":")" + hash.toStdString() + R"(","mime":"image/jpeg"},)"
                                  R"({"productId":"b","hash":")" + hash.toStdString() + R"(","mime":"image/jpeg"}])");
    EXPECT_EQ(catalog["products"][0]["imageHash"], hash.toStdString());
    EXPECT_FALSE(catalog["products"][2].contains("imageHash"));
    EXPECT_EQ(QDir(images()).entryList(QDir::Files), QStringList{hash});
}

TEST_F(OnlineImageStaging, APhotoOutsideTheProgramsPicturesCountsAsNone)
{
    QTemporaryDir elsewhere;
    // The file name follows the same pattern as the accepted photos and the bytes start like a
    // JPEG, so the folder is the one thing that sets this photo apart.
    const QString outside = elsewhere.filePath(QStringLiteral("produto_cardapio_x.jpg"));
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\xFF\xD8\xFF") + QByteArray(10, 'o'));
    // Closed before staging, so that the content is on disk and an unwritten file cannot be the
    // reason for the result.
    file.close();
    Json catalog = catalogOf({QStringLiteral("a")});
    EXPECT_TRUE(stageOnlineImages(catalog, {{QStringLiteral("a"), outside}}, images()).empty());
    EXPECT_FALSE(catalog["products"][0].contains("imageHash"));
}

TEST_F(OnlineImageStaging, RefusalsNameTheProduct)
{
    // Lies in the accepted folder but is never written, so the lookup gets past the folder rule
    // and fails on the missing file.
    const QString missing = data.filePath(QStringLiteral("produto_cardapio_gone.jpg"));
    // Three bytes of signature and 10 * 1024 * 1024 of filler give 10485763 bytes, three above the
    // limit. The valid signature leaves the size as the reason for the refusal.
    const QString large = photo(QStringLiteral("produto_cardapio_big.jpg"),
                                QByteArray("\xFF\xD8\xFF") + QByteArray(10 * 1024 * 1024, 'b'));
    const QString gif = photo(QStringLiteral("produto_cardapio_g.gif"), QByteArray("GIF89a-------"));
    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {missing, QStringLiteral("A foto de Bolo não foi encontrada. Selecione novamente ou remova a foto antes de publicar.")},
        {large, QStringLiteral("A foto de Bolo ultrapassa 10 MB.")},
        {gif, QStringLiteral("Use fotos JPEG, PNG ou WebP no cardápio.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Built anew for each case, because staging writes into it. The id and the name differ, so
        // the texts show that the product is called by its name.
        Json catalog{{"products", Json::array({Json{{"id", "p"}, {"name", "Bolo"}}})}};
        try {
            stageOnlineImages(catalog, {{QStringLiteral("p"), c.path}}, images());
            ADD_FAILURE() << "accepted";
        } catch (const OnlineCatalogError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

} // namespace
} // namespace mesavo::online
