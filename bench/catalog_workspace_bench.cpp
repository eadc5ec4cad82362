// The catalog workspace with 2,000 products in 40 categories: a build from scratch against the refresh after
// one product's stock change (rows kept by product id and updated in place), and a build at 4,000 products
// to see that the build grows with the catalog, not faster.
#include "catalog/catalog_listing.h"
#include "catalog/page/catalog_toolbar.h"
#include "catalog/workspace/desktop_catalog_layout.h"
#include "kit/desktop_theme.h"
#include "l10n/app_localizations_lookup.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QTemporaryDir>
#include <memory>

namespace {

using namespace mesavo;

// A catalog of the given size in a store of its own. Member order matters: the store opens a file
// inside the folder and the state works on the store, so they are built in this order and
// destroyed in reverse.
struct CatalogBench {
    QTemporaryDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    AppState state{store};
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));

    explicit CatalogBench(int products)
    {
        QCoro::waitFor(state.initialize());
        QList<Category> categories;
        for (int c = 0; c < 40; ++c) {
            Category category;
            category.id = QStringLiteral("cat%1").arg(c);
            category.name = QStringLiteral("Categoria %1").arg(c);
            category.sortOrder = c;
            categories.append(category);
        }
        QList<Product> list;
        // Products are dealt round the 40 categories, so 2,000 products give 50 in each. Product
        // 83 lands in cat3 at position 2. Tracking, stock from 0 to 6 and sale mode follow
        // different remainders, which mixes the kinds of row.
        for (int p = 0; p < products; ++p) {
            Product product;
            product.id = QStringLiteral("p%1_1700000000000").arg(p);
            product.name = QStringLiteral("Produto da casa %1").arg(p);
            product.price = 10 + p % 50;
            product.categoryId = categories[p % 40].id;
            product.sortOrder = p / 40;
            product.stockTracking = p % 3 == 0;
            product.stock = p % 7;
            product.lowStockThreshold = 2;
            product.saleMode = p % 5 == 0 ? ProductSaleMode::weight : ProductSaleMode::unit;
            list.append(product);
        }
        state.replaceBackupCatalogData(categories, list, {});
        state.setEnableStockControl(true);
        // Lets work queued by the catalog change run now rather than inside the first timed build.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<ui::DesktopCatalogLayout> build()
    {
        auto* toolbar = new ui::CatalogToolbar(*l10n);
        auto layout = std::make_unique<ui::DesktopCatalogLayout>(state, *l10n, toolbar, ui::CatalogWorkspaceActions{});
        layout->resize(1280, 900);
        show(*layout);
        return layout;
    }

    // Regroups the state's current products without search text or category filter and hands the
    // groups to the layout. The first build and the refresh both go through here, so the two
    // benchmarks differ in whether the layout already has its rows.
    void show(ui::DesktopCatalogLayout& layout)
    {
        const auto listing = catalog::CatalogListing::build(state.products(), state.categories(), QString(), std::nullopt);
        layout.showGroups(listing.groups, QString(), std::nullopt);
        layout.show();
        QCoreApplication::processEvents(); // polish and lay out what changed
    }
};

void BM_CatalogWorkspaceBuild(benchmark::State& run)
{
    CatalogBench bench(int(run.range(0)));
    for (auto _ : run) {
        auto layout = bench.build();
        run.PauseTiming();
        layout.reset();
        // Objects left to deleteLater are destroyed here, outside the timing, instead of piling up
        // across iterations.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.ResumeTiming();
    }
}
BENCHMARK(BM_CatalogWorkspaceBuild)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CatalogWorkspaceRefreshAfterOneStockChange(benchmark::State& run)
{
    CatalogBench bench(int(run.range(0)));
    auto layout = bench.build();
    // For 2,000 products this is p999, tracked because 999 divides by 3. Another size needs
    // checking: 4,000 would give p1999, which isn't tracked.
    const QString id = QStringLiteral("p%1_1700000000000").arg(run.range(0) / 2 - 1); // a tracked one
    int step = 1;
    for (auto _ : run) {
        run.PauseTiming();
        Product product;
        // Looked up again on each pass, so the adjustment starts from the product as the state now
        // holds it.
        for (const Product& p : bench.state.products())
            if (p.id == id)
                product = p;
        QCoro::waitFor(bench.state.catalog().adjustStock(product, step));
        // The sign alternates, so the steps cancel out over an even number of iterations.
        step = -step;
        // Events raised by the change are handled while the timer is paused, leaving only the
        // regrouping and refresh to be timed.
        QCoreApplication::processEvents();
        run.ResumeTiming();
        bench.show(*layout);
    }
    // Fails the run if the layout has no tile for the changed product, since the timing would then
    // describe a refresh that never touched it.
    if (layout->tile(id) == nullptr)
        run.SkipWithError("the changed product has no row");
}
BENCHMARK(BM_CatalogWorkspaceRefreshAfterOneStockChange)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application is constructed, so this has to come first.
    // It lets the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mesavo::ui::applyDesktopTheme(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
