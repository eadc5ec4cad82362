/*
 * Checks how the product form reacts to the user's choices and how a picked menu picture is copied
 * and reported. The form tests build a ProductFormState over one shared list of five categories,
 * then call its methods or set its public fields. Setting a field skips the rules that the
 * matching method applies, and several tests rely on that to reach a starting state. The image
 * tests write real pictures into a temporary folder and look at what the store leaves on disk. For
 * the pick outcomes, a scripted picker and a fixed clock make the whole path from answer to file
 * name predictable.
 */
#include "catalog/menu_image_pick.h"
#include "catalog/product_form_state.h"
#include "catalog_records.h"
#include "support/task_wait.h"

#include "models/clock.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mesavo::catalog {
namespace {

using test::catalog_records::category;
using test::catalog_records::product;

// The number is the sort order, and it differs from the position in the list: "main" is stored
// first but sorts third. That gap lets the tests below tell stored order from sorted order, so
// keep it when adding a category.
const QList<Category> kActionCategories{category(QStringLiteral("main"), CategoryType::principal, 2, QStringLiteral("Lanches")),
                                        category(QStringLiteral("bebidas"), CategoryType::principal, 0, QStringLiteral("Bebidas")),
                                        category(QStringLiteral("molhos"), CategoryType::adicional, 1, QStringLiteral("molhos")),
                                        category(QStringLiteral("extra"), CategoryType::adicional, 3, QStringLiteral("Extras")),
                                        category(QStringLiteral("pz"), CategoryType::pizza, 4, QStringLiteral("Pizzas"))};

// Without an argument the form is for a new product; with one it edits that product. The false is
// the order history flag.
ProductFormState actionForm(std::optional<Product> editing = std::nullopt)
{
    return ProductFormState(std::move(editing), {kActionCategories, false, QStringLiteral("pt_BR"), QStringLiteral("R$ ")});
}

// Reduces the categories to their ids, so that one comparison covers both content and order.
QStringList categoryIds(const QList<Category>& categories)
{
    QStringList out;
    for (const auto& c : categories)
        out.append(c.id);
    return out;
}

// An empty id and an id that is not in the list both give a null category and false from the three
// type checks.
TEST(ProductFormActions, LookupsByIdAndTheReferenceCategory)
{
    auto form = actionForm();
    struct Case {
        QString id;
        bool found, principal, additional, pizza;
    };
    const Case cases[] = {{QStringLiteral("main"), true, true, false, false},
                          {QStringLiteral("extra"), true, false, true, false},
                          {QStringLiteral("pz"), true, false, false, true},
                          {QString(), false, false, false, false},
                          {QStringLiteral("gone"), false, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(form.selectedCategoryById(c.id) != nullptr, c.found);
        EXPECT_EQ(form.isPrincipalCategory(c.id), c.principal);
        EXPECT_EQ(form.isAdditionalCategory(c.id), c.additional);
        EXPECT_EQ(form.isPizzaCategory(c.id), c.pizza);
    }
    // The field is set directly, which lets the form hold an id that no category has. The
    // reference then falls back to "main", the first in the list, although "bebidas" has the
    // lowest sort order.
    form.selectedCategoryId = QStringLiteral("gone");
    EXPECT_EQ(form.referenceCategory()->id, QStringLiteral("main")) << "the first stored category";
    form.selectedCategoryId = QStringLiteral("extra");
    EXPECT_EQ(form.referenceCategory()->id, QStringLiteral("extra"));
    // With no categories there is nothing to fall back to, so callers have to expect null.
    ProductFormState empty(std::nullopt, {{}, false, QStringLiteral("pt_BR"), QStringLiteral("R$ ")});
    EXPECT_EQ(empty.referenceCategory(), nullptr);
}

// Each row leaves "main" with weight, tracking, one extra, one note and one badge in place.
// Another principal category keeps them. An adicional or a pizza drops the extras, returns to unit
// and stops tracking. An empty or unknown id drops the extras but leaves mode and tracking as they
// were.
TEST(ProductFormActions, CategoryChangeRules)
{
    struct Case {
        const char* to;
        const char* name;
        bool keepsExtras;
        ProductSaleMode mode;
        bool tracking;
        std::optional<QString> pizzaBase;
    };
    const Case cases[] = {
        {"bebidas", " Calabresa ", true, ProductSaleMode::weight, true, std::nullopt},
        {"extra", " Calabresa ", false, ProductSaleMode::unit, false, std::nullopt},
        {"pz", " Calabresa ", false, ProductSaleMode::unit, false, QStringLiteral("Calabresa")},
        {"pz", "  ", false, ProductSaleMode::unit, false, QStringLiteral("Pizza")},
        {"", "x", false, ProductSaleMode::weight, true, std::nullopt},
        {"gone", "x", false, ProductSaleMode::weight, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.to) + "/" + c.name);
        auto form = actionForm();
        // The starting category is chosen before the fields are filled, so its own resets cannot
        // touch the values under test.
        form.chooseCategory(QStringLiteral("main"));
        form.saleMode = ProductSaleMode::weight;
        form.stockTracking = true;
        // Assigned after the weight mode and without a handler, so the form holds weight and
        // extras together. The "bebidas" row shows that a category change alone does not separate
        // them.
        form.additionalCategoryIds = {QStringLiteral("extra")};
        form.quickNotes = {QStringLiteral("Sem sal")};
        form.menuBadges = {MenuProductBadge::spicy};
        form.nameText = QString::fromUtf8(c.name);
        form.chooseCategory(QString::fromLatin1(c.to));
        // The id is stored even when no category matches it, as in the "gone" row.
        EXPECT_EQ(form.selectedCategoryId, QString::fromLatin1(c.to));
        EXPECT_EQ(form.additionalCategoryIds.isEmpty(), !c.keepsExtras);
        EXPECT_EQ(form.saleMode, c.mode);
        EXPECT_EQ(form.stockTracking, c.tracking);
        EXPECT_EQ(form.pizzaConfig.has_value(), c.pizzaBase.has_value());
        // Both sides are tested so that a missing config fails the check above instead of
        // dereferencing an empty optional.
        if (c.pizzaBase && form.pizzaConfig)
            EXPECT_EQ(form.pizzaConfig->baseProductName, *c.pizzaBase);
        EXPECT_EQ(form.quickNotes.size(), 1) << "notes stay";
        EXPECT_EQ(form.menuBadges.size(), 1) << "badges stay";
    }
    // A pizza's default name comes from the stored product when the field is blank.
    auto edited = actionForm(product("p", QStringLiteral("main"), 0, QStringLiteral(" Margherita ")));
    // With the field empty, the name is taken from the stored " Margherita " and trimmed. The
    // "Pizza" of the table above is left for a new product, which has no stored name.
    edited.nameText.clear();
    edited.chooseCategory(QStringLiteral("pz"));
    EXPECT_EQ(edited.pizzaConfig->baseProductName, QStringLiteral("Margherita"));
    // Weight empties the extras and unit does not bring them back.
    auto weighed = actionForm();
    // Here the mode is changed through its handlers, unlike in the table above, so the rule that
    // weight takes no extras does apply.
    weighed.chooseCategory(QStringLiteral("main"));
    weighed.additionalCategoryIds = {QStringLiteral("extra")};
    weighed.selectSaleModeWeight();
    weighed.selectSaleModeUnit();
    EXPECT_TRUE(weighed.additionalCategoryIds.isEmpty());
}

// What is offered depends on the stored product: none gives the full list, one with a known
// category gives the categories of that type, and one whose category is gone gives the full list
// plus a replacement selector.
TEST(ProductFormActions, TheSelectorsOfferings)
{
    EXPECT_EQ(categoryIds(actionForm().offeredCategories()),
              (QStringList{"bebidas", "molhos", "main", "extra", "pz"}))
        << "a new product: all, by sort order";
    auto edited = actionForm(product("p", QStringLiteral("extra")));
    // Both are adicional, and they come by sort order: "molhos" has 1 and "extra" has 3.
    EXPECT_EQ(categoryIds(edited.offeredCategories()), (QStringList{"molhos", "extra"})) << "the stored type only";
    EXPECT_TRUE(edited.showsCategoryRestriction());
    EXPECT_FALSE(edited.showsReplacementSelector());
    EXPECT_FALSE(actionForm().showsCategoryRestriction());

    // A deleted category: the replacement offers the non-pizza categories in stored order and adopts the first.
    auto orphan = actionForm(product("p", QStringLiteral("gone")));
    EXPECT_TRUE(orphan.showsReplacementSelector());
    EXPECT_EQ(categoryIds(orphan.replacementCategories()), (QStringList{"main", "bebidas", "molhos", "extra"}));
    // The ordinary selector still holds all five, pizza included; the replacement list leaves
    // pizza out and so has four.
    EXPECT_EQ(categoryIds(orphan.offeredCategories()).size(), 5);
    orphan.additionalCategoryIds = {QStringLiteral("extra")};
    // The result tells whether the selection changed. "gone" is not among the replacements, so
    // "main" is taken; on the second call "main" is already a valid choice and nothing happens.
    EXPECT_TRUE(orphan.adoptReplacementValue());
    EXPECT_EQ(orphan.selectedCategoryId, QStringLiteral("main"));
    EXPECT_EQ(orphan.additionalCategoryIds, QStringList{QStringLiteral("extra")}) << "a principal keeps them";
    EXPECT_FALSE(orphan.adoptReplacementValue()) << "taken once";
    EXPECT_TRUE(orphan.showsReplacementSelector()) << "still shown after adopting";
    // Tracking is switched on so that the reset is visible: a replacement follows the same rules
    // as a normal category change, and an adicional ends tracking and extras.
    orphan.stockTracking = true;
    orphan.chooseReplacementCategory(QStringLiteral("molhos"));
    EXPECT_FALSE(orphan.stockTracking);
    EXPECT_TRUE(orphan.additionalCategoryIds.isEmpty());
    // Pizza is never a replacement: a chosen pizza is replaced by the first offered.
    orphan.selectedCategoryId = QStringLiteral("pz");
    EXPECT_TRUE(orphan.adoptReplacementValue());
    EXPECT_EQ(orphan.selectedCategoryId, QStringLiteral("main"));
}

// Notes are trimmed and blank ones refused, but equal notes may be repeated. Extras work as a set
// that remembers the order in which they were switched on.
TEST(ProductFormActions, NotesExtrasAndTheActiveSwitch)
{
    auto form = actionForm();
    EXPECT_FALSE(form.addQuickNote(QStringLiteral("   ")));
    EXPECT_TRUE(form.addQuickNote(QStringLiteral(" Sem cebola ")));
    EXPECT_TRUE(form.addQuickNote(QStringLiteral("Sem cebola")));
    EXPECT_TRUE(form.addQuickNote(QStringLiteral("Bem passado")));
    EXPECT_EQ(form.quickNotes, (QStringList{"Sem cebola", "Sem cebola", "Bem passado"}));
    // Removal goes by position, so one of the two equal notes survives. Index 7 is past the end of
    // the remaining two and is ignored.
    form.removeQuickNote(1);
    form.removeQuickNote(7);
    EXPECT_EQ(form.quickNotes, (QStringList{"Sem cebola", "Bem passado"}));

    // By sort order "molhos" (1) would precede "extra" (3). The list goes by name instead, and "E"
    // is 69 while "m" is 109.
    EXPECT_EQ(categoryIds(form.additionalChoices()), (QStringList{"extra", "molhos"})) << "code-unit order: upper case first";
    form.setAdditionalCategory(QStringLiteral("molhos"), true);
    form.setAdditionalCategory(QStringLiteral("extra"), true);
    // Switching on an id that is already there neither repeats it nor moves it to the end.
    form.setAdditionalCategory(QStringLiteral("molhos"), true);
    EXPECT_EQ(form.additionalCategoryIds, (QStringList{"molhos", "extra"}));
    form.setAdditionalCategory(QStringLiteral("molhos"), false);
    EXPECT_EQ(form.additionalCategoryIds, QStringList{QStringLiteral("extra")});

    // Switching a product on ends tracking when the stock reads as zero, and blank or unreadable
    // text counts as zero here. By weight, "0,5" is 500 g and keeps tracking, while "0,0001" is
    // 0.1 g, rounds to 0 and ends it.
    struct Case {
        const char* stock;
        ProductSaleMode mode;
        bool trackingAfter;
    };
    const Case cases[] = {{"0", ProductSaleMode::unit, false},     {"", ProductSaleMode::unit, false},
                          {"abc", ProductSaleMode::unit, false},   {"3", ProductSaleMode::unit, true},
                          {"0,5", ProductSaleMode::weight, true},  {"0,0001", ProductSaleMode::weight, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock);
        auto toggled = actionForm();
        toggled.active = false;
        toggled.stockTracking = true;
        toggled.saleMode = c.mode;
        toggled.stockTextValue = QString::fromLatin1(c.stock);
        toggled.setActive(true);
        EXPECT_TRUE(toggled.active);
        EXPECT_EQ(toggled.stockTracking, c.trackingAfter);
        toggled.setActive(false);
        EXPECT_EQ(toggled.stockTracking, c.trackingAfter) << "turning off changes only active";
    }
}

// A picker that answers what it is told.
class ScriptedPicker : public MenuImagePicker {
public:
    std::optional<QString> answer;
    std::optional<QString> errorCode;
    // The co_return makes this a coroutine, so the exception is held in the task and surfaces when
    // the task is awaited, not at the call. An error code takes precedence over an answer.
    QCoro::Task<std::optional<QString>> pickImage() override
    {
        if (errorCode)
            throw MenuImagePickerError(*errorCode, QStringLiteral("Bad state: picker broke"));
        co_return std::optional<QString>(answer);
    }
};

// The height is fixed at 20, which the expected size after scaling depends on. The format is
// passed apart from the name, so the content does not follow from the extension.
QString writeTestImage(const QDir& dir, const QString& name, int width, const char* format)
{
    QImage image(width, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

TEST(MenuImageStore, DestinationNameAndTheWidthRule)
{
    QTemporaryDir scratch;
    const QDir dir(scratch.path());
    const QString folder = dir.filePath(QStringLiteral("docs"));
    // The extension keeps its case, and a source without one gets ".jpg". The number in the name
    // is the last argument, so two stores with the same number and extension share a destination.
    EXPECT_EQ(MenuImageStore::destinationFor(QStringLiteral("/x/foto.PNG"), folder, 1700000000123),
              folder + QStringLiteral("/produto_cardapio_1700000000123.PNG"));
    EXPECT_EQ(MenuImageStore::destinationFor(QStringLiteral("/x/foto"), folder, 5), folder + QStringLiteral("/produto_cardapio_5.jpg"));

    // A width of exactly 1280 is still within the limit and is copied unchanged; 2000 is above it
    // and is scaled down.
    const QString narrow = writeTestImage(dir, QStringLiteral("narrow.png"), 1280, "png");
    const QString wide = writeTestImage(dir, QStringLiteral("wide.jpg"), 2000, "jpeg");
    // Nothing in the test creates "docs", so a successful store must have made the folder itself.
    const auto narrowCopy = MenuImageStore::store(narrow, folder, 1);
    ASSERT_TRUE(narrowCopy);
    QFile a(narrow), b(*narrowCopy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll()) << "byte for byte";
    const auto wideCopy = MenuImageStore::store(wide, folder, 2);
    ASSERT_TRUE(wideCopy);
    QImageReader scaled(*wideCopy);
    EXPECT_EQ(scaled.format(), QByteArray("jpeg"));
    // The height follows the width: 20 * 1280 / 2000 is 12.8, which rounds to 13.
    EXPECT_EQ(scaled.size(), QSize(1280, 13));

    // Not images, not regular files, too large: nothing is written.
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The name ends in ".png" but the content is text, so the extension alone must not be enough.
    text.write("not a picture");
    text.close();
    QFile big(dir.filePath(QStringLiteral("big.jpg")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Growing the file with resize reaches one byte over the limit without building that much data
    // in memory.
    big.resize(MenuImageStore::kMaxFileBytes + 1);
    big.close();
    for (const QString& bad : {text.fileName(), big.fileName(), dir.path(), dir.filePath(QStringLiteral("missing.png"))}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(MenuImageStore::store(bad, folder, 3));
    }
    // The two files are the copies stored above. A refused source that left a partial file behind
    // would raise the count.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

// A cancelled pick and an "already_active" error both end with neither path nor message. Another
// error code yields the picker's message without its leading "Bad state: ".
TEST(MenuImageStore, PickOutcomes)
{
    QTemporaryDir scratch;
    const QDir dir(scratch.path());
    const QString folder = dir.filePath(QStringLiteral("docs"));
    const QString photo = writeTestImage(dir, QStringLiteral("foto.PNG"), 40, "png");
    // The store takes the number in the file name from the clock, so the clock has to stay fixed
    // while the loop runs.
    ScopedManualClock clock(LocalDateTime::fromEpochMilliseconds(1700000000123));
    struct Case {
        const char* what;
        std::optional<QString> answer;
        std::optional<QString> errorCode;
        std::optional<QString> path;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"chosen", photo, std::nullopt, folder + QStringLiteral("/produto_cardapio_1700000000123.PNG"), std::nullopt},
        {"nothing chosen", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"already active", std::nullopt, QStringLiteral("already_active"), std::nullopt, std::nullopt},
        {"picker failure", std::nullopt, QStringLiteral("no_access"), std::nullopt, QStringLiteral("picker broke")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto picker = std::make_shared<ScriptedPicker>();
        picker->answer = c.answer;
        picker->errorCode = c.errorCode;
        const auto outcome = mesavo::test::waitOrThrow(MenuImageStore::pickAndStore(picker, folder));
        EXPECT_EQ(outcome.path, c.path);
        EXPECT_EQ(outcome.errorMessage, c.message);
    }

    auto form = actionForm();
    form.menuImagePath = QStringLiteral("old.jpg");
    // A successful begin has to be paired with a finish, which clears pickingImage. Finishing
    // without a path keeps the picture the form already had.
    ASSERT_TRUE(form.beginMenuImagePick());
    EXPECT_FALSE(form.beginMenuImagePick()) << "a second pick while one runs does nothing";
    form.finishMenuImagePick(std::nullopt);
    EXPECT_EQ(form.menuImagePath, QStringLiteral("old.jpg"));
    EXPECT_FALSE(form.pickingImage);
}

} // namespace
} // namespace mesavo::catalog
