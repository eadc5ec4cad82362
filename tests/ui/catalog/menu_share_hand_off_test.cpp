/*
 * Drives a menu share from the catalog page's header button to the clipboard, the saved files and
 * the opened links. The fixture seeds a store, loads the state from it, and gives the hand-off an
 * opener and a path chooser that record what they get. The page's share neighbour builds a
 * controller where a sheet would come up, so the test works on the controller itself: load first,
 * then for each format set the options, share and check the output. Text ends in the clipboard and
 * a chat link, the square pages and the PDF in files on disk.
 */
#include "catalog/menu_share/menu_share_sheet_controller.h"
#include "catalog/page/catalog_page.h"

#include "analytics/app_analytics_port.h"
#include "core/catalog/catalog_records.h"
#include "kit/app_currency.h"
#include "share/desktop_share_hand_off.h"
#include "shell/desktop_pages.h"
#include "shell/desktop_workspace_controller.h"
#include "ui/shell/shell_fixture.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "support/task_wait.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QUrlQuery>

namespace mesavo::ui::test {
namespace {

using mesavo::test::catalog_records::category;
using mesavo::test::catalog_records::product;

// Twenty products of one category: a square page cannot hold them all.
class MenuShareHandOffTest : public ShellFixture {
protected:
    // The records go into the store before state.initialize() reads it, so the page starts with a
    // filled catalog. Names are padded to two digits and prices rise by one: i = 0 gives "Lanche
    // 01" at 10, i = 19 gives "Lanche 20" at 29.
    MenuShareHandOffTest()
    {
        mesavo::test::catalog_records::registerMenuFonts();
        QList<Product> products;
        for (int i = 0; i < 20; ++i)
            products.append(product(QStringLiteral("p%1").arg(i), QStringLiteral("lanches"), i,
                                    QStringLiteral("Lanche %1").arg(i + 1, 2, 10, QLatin1Char('0')), 10 + i));
        SharedPrefsCatalogPersistence persistence(store);
        persistence.saveCategoryOrders({category(QStringLiteral("lanches"), CategoryType::principal, 0, QStringLiteral("Lanches"))});
        persistence.saveProducts(products);
        store.setString(QStringLiteral("loja_nome"), QStringLiteral("Casa da Ana"));
        QCoro::waitFor(state.initialize());
        handOff.setOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        // Answers at once in place of a dialog: the folder itself when several files are to be
        // saved, a file name inside it otherwise. The spec is taken by value, so the coroutine
        // owns its copy.
        handOff.setPathChooser([this](DesktopShareHandOff::SaveDialogSpec spec) -> QCoro::Task<std::optional<QString>> {
            asked.append(spec);
            std::optional<QString> answer = spec.pickFolder ? saveDir.path() : saveDir.filePath(QStringLiteral("menu.pdf"));
            co_return answer;
        });
    }

    // The share sheet's neighbour: the controller over what the page hands it.
    std::unique_ptr<catalog::MenuShareSheetController> openedController;
    void openSheet(QWidget*, QList<Product> products, QList<Category> categories)
    {
        catalog::MenuShareSheetController::Dependencies deps{store, *l10n, AppCurrency::formatOf(state), analytics, handOff, files};
        openedController = std::make_unique<catalog::MenuShareSheetController>(deps, std::move(products), std::move(categories));
    }

    // The controller's own files and the saved ones live in separate folders, which lets the test
    // tell them apart by path. tempDir has to be declared before files, whose initializer reads
    // its path.
    mesavo::test::TempDataDir tempDir;
    mesavo::test::TempDataDir saveDir;
    std::shared_ptr<catalog::MenuShareFiles> files = std::make_shared<catalog::MenuShareFiles>(tempDir.path());
    NullAppAnalytics analytics;
    DesktopShareHandOff handOff;
    QList<QUrl> opened;
    QList<DesktopShareHandOff::SaveDialogSpec> asked;
    DesktopWorkspaceController workspace;
};

TEST_F(MenuShareHandOffTest, CopiesTheTextSavesThePagesOrThePdfAndOpensThem)
{
    QWidget host;
    host.resize(1280, 800);
    DesktopPageContext context{scope, workspace, QStringLiteral("Loja"), QStringLiteral("install"), [](int) {}};
    CatalogPageNeighbours neighbours;
    neighbours.menuShareSheet = [this](QWidget* parent, QList<Product> products, QList<Category> categories) {
        openSheet(parent, std::move(products), std::move(categories));
    };
    auto* page = new CatalogPage(state, *l10n, scope.services, workspace, std::move(neighbours), &host);
    page->resize(host.size());
    host.show();
    settle();
    find<QPushButton>(page, QStringLiteral("catalogHeaderShare"))->click();
    ASSERT_TRUE(openedController);
    auto& controller = *openedController;
    mesavo::test::waitOrThrow(controller.load());
    EXPECT_EQ(controller.data().sections.size(), 1);

    struct Case {
        catalog::MenuShareFormat format;
        bool severalFiles;
        const char* suffix;
    };
    // Text has to come first: its branch expects exactly one opened link, and the file cases add
    // more to the same list.
    const Case cases[] = {{catalog::MenuShareFormat::text, false, ""},
                          {catalog::MenuShareFormat::square, true, ".png"},
                          {catalog::MenuShareFormat::pdf, false, ".pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(toStorage(c.format).toStdString());
        catalog::MenuShareOptions options = controller.options();
        options.format = c.format;
        controller.updateOptions(options);
        mesavo::test::waitOrThrow(controller.share());
        ASSERT_FALSE(controller.error()) << controller.error()->toStdString();
        ASSERT_TRUE(controller.output());
        const auto output = *controller.output();
        if (c.format == catalog::MenuShareFormat::text) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), output.text);
            EXPECT_TRUE(output.text.startsWith(QStringLiteral("Casa da Ana\n")));
            // The twentieth product is the last one seeded, so finding it shows that the text was
            // not cut short.
            EXPECT_TRUE(output.text.contains(QStringLiteral("Lanche 20")));
            EXPECT_EQ(controller.notice(), l10n->uiTextoCopiado());
            EXPECT_EQ(controller.openChatLink(), ChatLinkResult::opened);
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.last().scheme(), QStringLiteral("https"));
            // The link carries the text percent-encoded; full decoding brings back line breaks and
            // accents for the comparison.
            EXPECT_EQ(QUrlQuery(opened.last()).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), output.text);
            continue;
        }
        // Compares two truths, so it fails both when the square format yields a single page and
        // when the PDF yields several files.
        EXPECT_EQ(output.files.size() > 1, c.severalFiles);
        const auto saved = mesavo::test::waitOrThrow(controller.saveOutput());
        ASSERT_TRUE(saved.saved);
        EXPECT_EQ(asked.last().pickFolder, c.severalFiles) << "several pages go into one folder";
        ASSERT_EQ(saved.paths.size(), output.files.size());
        for (qsizetype i = 0; i < saved.paths.size(); ++i) {
            EXPECT_TRUE(saved.paths[i].startsWith(saveDir.path()));
            EXPECT_TRUE(saved.paths[i].endsWith(QString::fromLatin1(c.suffix)));
            QFile file(saved.paths[i]);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), output.files[i].bytes);
        }
        // The list keeps growing over the cases, so the check is on the increase and not on a
        // fixed size.
        const qsizetype before = opened.size();
        EXPECT_TRUE(controller.openOutput());
        ASSERT_EQ(opened.size(), before + 1);
        EXPECT_EQ(opened.last(), QUrl::fromLocalFile(output.paths.first())) << "the private copy, as written";
    }
}

} // namespace
} // namespace mesavo::ui::test
