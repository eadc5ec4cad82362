/*
 * Checks a shareable menu in three outputs: chat text, PDF and page images. MenuFixture holds the
 * menu, and its data() turns categories, options and products into the MenuShareData that the
 * builders draw from. The text is compared whole. PDFs are written to a temporary file and read
 * back with pdftotext and pdffonts, so both tools have to be installed. Images are probed at fixed
 * pixel positions and through the stats the renderer fills; the tests that depend on glyphs or
 * exact layout register the menu fonts before drawing.
 */
#include "catalog/menu_share/menu_share_image.h"
#include "catalog/menu_share/menu_share_text.h"
#include "catalog_records.h"

#include "l10n/app_localizations_lookup.h"
#include "support/test_environment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mesavo::catalog {
namespace {

using test::catalog_records::category;
using test::catalog_records::product;

// A small menu with one of everything the outputs draw.
struct MenuFixture {
    // Declared first: members are initialised in declaration order, so pt_BR is in force while the
    // ones below are built, and it is released after them.
    test::ScopedLocale locale{QStringLiteral("pt_BR")};
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    CurrencyFormat currency = currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL"));
    QList<Category> categories{category("lanches", CategoryType::principal, 0, "Lanches"),
                               category("extras", CategoryType::adicional, 1, "Extras"),
                               category("pizzas", CategoryType::pizza, 2, "Pizzas da casa")};
    QList<Product> products;
    MenuShareOptions options;
    MenuShareStoreInfo store;

    MenuFixture()
    {
        // Carries two badges, which the text joins as "[Mais vendido | Novo]", and a description
        // with blanks around it, which comes out trimmed and indented by two spaces.
        Product burger = product("burger", QStringLiteral("lanches"), 0, "X-Burger", 25.9);
        burger.menuBadges = {MenuProductBadge::bestSeller, MenuProductBadge::newItem};
        burger.menuDescription = QStringLiteral("  Pão brioche e molho da casa ");
        Product picanha = product("picanha", QStringLiteral("lanches"), 1, "Picanha", 89.9);
        // Sold by weight, so the price in the text gets the "/kg" ending.
        picanha.saleMode = ProductSaleMode::weight;
        Product bacon = product("bacon", QStringLiteral("extras"), 0, "Bacon", 4);
        // Also sold by weight, but as an addition it is written "+ $4,00" with no "/kg".
        bacon.saleMode = ProductSaleMode::weight;
        // The product's own price of 0 never shows; the amounts of a pizza come from the config
        // below.
        Product pizza = product("pizza", QStringLiteral("pizzas"), 0, "Pizza", 0);
        pizza.kind = ProductKind::pizza;
        PizzaCategoryConfig config;
        // The ids "g" and "b" are the keys under which flavours and borders hold their price per
        // size.
        config.variations = {{QStringLiteral("g"), QStringLiteral("Grande"), 0, 0, 4, true},
                             {QStringLiteral("b"), QStringLiteral("Broto"), 1, 0, 4, true}};
        PizzaFlavor calabresa;
        calabresa.name = QStringLiteral("Calabresa");
        // As the one flavour, it sets the starting price of both sizes: 45 for Grande and 30 for
        // Broto.
        calabresa.priceByVariationId.insert(QStringLiteral("g"), 45);
        calabresa.priceByVariationId.insert(QStringLiteral("b"), 30);
        config.flavors = {calabresa};
        PizzaBorderOption catupiry;
        catupiry.name = QStringLiteral("Catupiry");
        // Priced for "g" alone; the border line then shows that 8 with a plus sign.
        catupiry.priceByVariationId.insert(QStringLiteral("g"), 8);
        // Has no price at all, so its line carries no amount. Its sortOrder of 1 puts it after
        // Catupiry.
        PizzaBorderOption plain;
        plain.name = QStringLiteral("Sem borda");
        plain.sortOrder = 1;
        config.borders = {catupiry, plain};
        pizza.pizzaConfig = config;
        products = {burger, picanha, bacon, pizza};
        // Asks for the additions section. The text places it after the pizzas, although "extras"
        // has order 1 and "pizzas" order 2.
        options.showAdditions = true;
        store.storeName = QStringLiteral("Casa Mesavo");
        store.phone = QStringLiteral("(11) 3333-4444");
        store.address = QStringLiteral("Rua A, 10");
        store.hours = QStringLiteral("18h às 23h");
        store.whatsapp = QStringLiteral("11 99999-0000");
    }
    // Built anew on each call, so products or options that a test changes after construction still
    // reach the output.
    MenuShareData data() const { return buildMenuData(categories, options, products); }
    MenuShareImageInput imageInput(MenuShareFormat format, double scale = 1) const
    {
        // The format is set on the input's own copy of the options, which leaves the fixture's
        // options as they were.
        MenuShareImageInput input{currency, QStringLiteral("pt_BR"), data(), options, store, scale};
        input.options.format = format;
        return input;
    }
};

TEST(MenuShareTextTest, GoldenChatText)
{
    MenuFixture f;
    // The currency format puts a no-break space between "R$" and the amount. In the expected text
    // "$" stands for that pair and is replaced throughout, so a literal "$" can't be used there.
    const QString money = QStringLiteral("R$\u00A0");
    const QString expected = QStringLiteral("Cardapio\n"
                                            "(11) 3333-4444 - Rua A, 10\n"
                                            "18h às 23h\n"
                                            "\n"
                                            "*Lanches*\n"
                                            "- [Mais vendido | Novo] X-Burger: $25,90\n"
                                            "  Pão brioche e molho da casa\n"
                                            "- Picanha: $89,90/kg\n"
                                            "\n"
                                            "*Pizzas da casa*\n"
                                            "Tamanhos:\n"
                                            "- Grande: A partir de $45,00\n"
                                            "- Broto: A partir de $30,00\n"
                                            "Sabores:\n"
                                            "- Calabresa\n"
                                            "Bordas:\n"
                                            "- Catupiry + $8,00\n"
                                            "- Sem borda\n"
                                            "\n"
                                            "*Adicionais*\n"
                                            "- Bacon + $4,00\n"
                                            "\n"
                                            "Peça pelo WhatsApp: 11 99999-0000\n"
                                            "Gerado pelo Mesavo")
                                 .replace(u'$', money);
    const QString text = buildMenuShareText(f.currency, f.data(), *f.l10n, f.options, f.store);
    EXPECT_EQ(text.toStdString(), expected.toStdString());
    // The equality already implies this; it states the rule on its own, so that it survives an
    // edit of the golden text.
    EXPECT_FALSE(text.endsWith(u'\n'));
}

TEST(MenuShareTextTest, ContactAndCallToActionPieces)
{
    MenuFixture f;
    MenuShareStoreInfo store;
    store.phone = QStringLiteral("1234");
    store.address = QStringLiteral("Rua B");
    MenuShareOptions noPhone;
    // Hiding the phone must also drop the " - " separator, leaving the bare address.
    noPhone.showPhone = false;
    EXPECT_EQ(menu_text::contactLine(store, noPhone), QStringLiteral("Rua B"));
    // A call to action of blanks counts as not set, and there is no WhatsApp number either, so the
    // standard wording is filled with the phone.
    store.ctaText = QStringLiteral("   ");
    EXPECT_EQ(menu_text::ctaLine(store, *f.l10n), QStringLiteral("Peça pelo WhatsApp: 1234")) << "the phone stands in";
    // With neither a text nor a number left, the line is empty and not a sentence without its
    // number.
    store.phone.clear();
    EXPECT_TRUE(menu_text::ctaLine(store, *f.l10n).isEmpty());
    MenuShareOptions options;
    // With no footer, store data or sections, the title remains alone, without the blank lines
    // that otherwise separate the blocks.
    options.showMesavoFooter = false;
    const QString empty = buildMenuShareText(f.currency, MenuShareData(), *f.l10n, options, MenuShareStoreInfo());
    EXPECT_EQ(empty, QStringLiteral("Cardapio"));
}

// Writes the bytes to a temporary file, runs pdftotext on it and returns what it prints. If the
// tool is missing or fails, the text is empty and the page count 0, so checks for contained text
// fail, while checks for absent text would pass.
QString pdfText(const QByteArray& bytes, int* pages = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("menu.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // Closing flushes the buffered bytes; pdftotext would otherwise read a short or empty file.
    file.close();
    QProcess process;
    // "-layout" keeps words that share a line together, and the final "-" sends the text to
    // standard output instead of a file.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so their number is the number of pages.
    if (pages)
        *pages = int(text.count(u'\f'));
    return text;
}

TEST(MenuSharePdfTest, HoldsTheMenuAndOneFlowPerSection)
{
    MenuFixture f;
    int pages = 0;
    const QString text = pdfText(buildMenuSharePdf(f.currency, f.data(), *f.l10n, f.options, f.store), &pages);
    EXPECT_EQ(pages, 3) << "one page per section";
    for (const char* part : {"Cardapio", "(11) 3333-4444 - Rua A, 10", "Lanches", "Pizzas da casa", "Adicionais",
                             "Peça pelo WhatsApp: 11 99999-0000", "Gerado pelo Mesavo", "Tamanhos:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    // Shows that the flavour is there, so the next check can't pass merely because it was left
    // out.
    EXPECT_TRUE(text.contains(QStringLiteral("Calabresa")));
    EXPECT_FALSE(text.contains(QStringLiteral("- Calabresa"))) << "lines lose their leading dash";
    EXPECT_FALSE(text.contains(QStringLiteral("- Bacon")));
}

// Runs pdffonts on the bytes, which prints a row for each font in the PDF. A failed run gives an
// empty string, so a check that a font is absent means something only beside one that finds a
// font.
QString pdfFontList(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("menu.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    QProcess process;
    process.start(QStringLiteral("pdffonts"), {path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(MenuSharePdfTest, DrawsWithThePagesRoboto)
{
    // Has to come before the PDF is drawn, since Qt replaces a family it doesn't know with another
    // one.
    test::catalog_records::registerMenuFonts();
    MenuFixture f;
    const QString fonts = pdfFontList(buildMenuSharePdf(f.currency, f.data(), *f.l10n, f.options, f.store));
    EXPECT_TRUE(fonts.contains(QStringLiteral("Roboto-Regular"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("Roboto-Bold"))) << "titles and section bars";
    // A Liberation row would mean that some text was drawn in a substitute although Roboto is
    // registered.
    EXPECT_FALSE(fonts.contains(QStringLiteral("Liberation"))) << fonts.toStdString();
}

TEST(MenuSharePdfTest, AnEmptyMenuStillGetsAPage)
{
    MenuFixture f;
    int pages = 0;
    // The menu data is empty, but options and store come from the fixture, so title and footer
    // still have to be drawn on one page.
    const QString text = pdfText(buildMenuSharePdf(f.currency, MenuShareData(), *f.l10n, f.options, f.store), &pages);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Cardapio")));
    EXPECT_TRUE(text.contains(QStringLiteral("Gerado pelo Mesavo")));
}

// The page background, expected in the corners and where a photo could not be drawn.
const QColor kPaperColor(0xFF, 0xFB, 0xF6);

// Compares red, green and blue separately and ignores alpha. With the tolerance of 12, a green of
// 251 matches anything from 239 up to 255.
bool near(QColor a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(MenuShareImageTest, SizesAndProbePixels)
{
    test::catalog_records::registerMenuFonts();
    MenuFixture f;
    struct Case {
        MenuShareFormat format;
        double scale;
        QSize size;
    };
    // Scaled sides are rounded to whole pixels: 1080 * 0.36 = 388.8 gives 389, and 1920 * 0.36 =
    // 691.2 gives 691.
    const Case cases[] = {{MenuShareFormat::square, 1, {1080, 1080}}, {MenuShareFormat::story, 1, {1080, 1920}},
                          {MenuShareFormat::square, 0.36, {389, 389}}, {MenuShareFormat::story, 0.36, {389, 691}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.height());
        const auto pages = renderMenuShareImages(f.imageInput(c.format, c.scale));
        // Stops here on an empty list, on which first() must not be called.
        ASSERT_FALSE(pages.isEmpty());
        const QImage& page = pages.first();
        EXPECT_EQ(page.size(), c.size);
        // The probe positions below are full-size pixels, so for scaled pages the size is the last
        // check.
        if (c.scale != 1)
            continue;
        const int W = page.width(), H = page.height();
        // Each point is the third pixel in from its two edges, which W - 3 and H - 3 give on the
        // far sides.
        for (QPoint corner : {QPoint(2, 2), QPoint(W - 3, 2), QPoint(2, H - 3), QPoint(W - 3, H - 3)})
            EXPECT_TRUE(near(page.pixelColor(corner), kPaperColor)) << corner.x() << "," << corner.y();
        // The first section bar starts below the contact line (204), the call to action at H - 188.
        EXPECT_TRUE(near(page.pixelColor(80, 204 + 27), kMenuShareAccent));
        // Measured from the bottom, so one expression serves both formats: y is 929 on the square
        // page and 1769 on the story.
        EXPECT_TRUE(near(page.pixelColor(80, H - 188 + 37), kMenuShareAccent));
    }
}

TEST(MenuShareImageTest, TwentyProductsOnASquarePageAllAppear)
{
    test::catalog_records::registerMenuFonts();
    MenuFixture f;
    f.products.clear();
    // Ids are padded to two digits, "p00" to "p19", and each product's sort order is its index.
    for (int i = 0; i < 20; ++i)
        f.products.append(product(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("lanches"), i,
                                  QStringLiteral("Produto %1").arg(i)));
    MenuShareImageStats stats;
    const auto pages = renderMenuShareImages(f.imageInput(MenuShareFormat::square), &stats);
    EXPECT_GT(pages.size(), 1);
    QStringList shown;
    // Joining the ids page by page shows whether a product was lost, repeated or moved at a page
    // break.
    for (const auto& page : stats.pageProducts) {
        EXPECT_FALSE(page.isEmpty());
        shown += page;
    }
    // Guards the indexing in the loop below.
    ASSERT_EQ(shown.size(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(shown[i], QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')));
    // Every page that continues the section shows its bar again.
    for (const QImage& page : pages)
        EXPECT_TRUE(near(page.pixelColor(80, 204 + 27), kMenuShareAccent));
}

TEST(MenuShareImageTest, ACorruptPhotoLeavesItsRowWithoutIt)
{
    test::catalog_records::registerMenuFonts();
    MenuFixture f;
    // Deletes its files when it goes out of scope, so it has to outlive the rendering that reads
    // them.
    QTemporaryDir dir;
    QImage red(300, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString good = dir.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(red.save(good));
    const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
    QFile badFile(bad);
    badFile.open(QIODevice::WriteOnly);
    // The name ends in .jpg but the content is plain text, so the file can be opened and yet not
    // decoded.
    badFile.write("not a picture at all");
    badFile.close();
    f.products = {product("a", QStringLiteral("lanches"), 0, "Com foto"), product("b", QStringLiteral("lanches"), 1, "Sem foto")};
    f.products[0].menuImagePath = good;
    f.products[1].menuImagePath = bad;
    f.options.showPhotos = true;
    // Without store data there is no contact line, so the section starts higher than the 204 used
    // in the other tests; the first row is taken to start at 160 + 74 = 234.
    f.store = MenuShareStoreInfo();
    MenuShareImageStats stats;
    const auto pages = renderMenuShareImages(f.imageInput(MenuShareFormat::story), &stats);
    // The broken file is not counted, and it doesn't stop the rendering.
    EXPECT_EQ(stats.photosDecoded, 1);
    const QImage& page = pages.first();
    const int firstRow = 160 + 74;
    // 49 is half of the 98 pixel photo height, so the probe hits the middle of the photo, at y =
    // 283.
    EXPECT_TRUE(near(page.pixelColor(120, firstRow + 49), QColor(Qt::red)));
    // The second row starts 98 + 22 below the first, its photo place stays paper.
    EXPECT_TRUE(near(page.pixelColor(120, firstRow + 120 + 60), kPaperColor));
}

// A folder or a missing path gives an empty result, and a large picture is reduced while loading.
// Callers therefore have to test the result before using it.
TEST(MenuShareImageTest, OnlyRegularSmallFilesAreRead)
{
    QTemporaryDir dir;
    EXPECT_FALSE(loadMenuShareImage(dir.path(), QSize(98, 98))) << "a folder";
    EXPECT_FALSE(loadMenuShareImage(dir.filePath(QStringLiteral("missing.png")), QSize(98, 98)));
    QImage big(2000, 1000, QImage::Format_RGB32);
    big.fill(Qt::blue);
    const QString path = dir.filePath(QStringLiteral("big.png"));
    big.save(path);
    const auto loaded = loadMenuShareImage(path, QSize(98, 98));
    ASSERT_TRUE(loaded);
    // 196 is twice the requested width of 98: the loaded picture may be larger than its place, but
    // not keep its 2000 pixels.
    EXPECT_LE(loaded->width(), 196);
}

} // namespace
} // namespace mesavo::catalog
