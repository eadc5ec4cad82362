// The item picker's costs: building its sections from a catalog, with and without a search, and, in the
// desktop grid, a state notification that changes nothing it shows against building the whole grid.
#include "items/picker_sections.h"
#include "items/add_item_flow.h"
#include "items/desktop_catalog_grid.h"
#include "kit/app_currency.h"
#include "l10n/app_localizations_lookup.h"
#include "shell/desktop_scope.h"
#include "shell/desktop_window_control.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

using namespace mesavo;

struct BenchCatalog {
    QList<Category> categories;
    QList<Product> products;
};

// Derives each field from the index alone, so equal counts give equal catalogs and runs stay
// comparable. From two products up categoryCount must be above zero, because the index is taken
// modulo it.
BenchCatalog makeCatalog(int productCount, int categoryCount)
{
    static const QStringList words{QStringLiteral("Pão"), QStringLiteral("Açaí"), QStringLiteral("Frango"),
                                   QStringLiteral("Queijo"), QStringLiteral("Limão"), QStringLiteral("Café")};
    BenchCatalog catalog;
    for (int c = 0; c < categoryCount; ++c) {
        Category category;
        category.id = QStringLiteral("c%1").arg(c);
        category.name = QStringLiteral("Categoria %1").arg(c);
        // Sort orders run against list order, so the input does not arrive sorted: of 50
        // categories c0 gets 50 and c49 gets 1.
        category.sortOrder = categoryCount - c;
        category.type = c % 10 == 9 ? CategoryType::adicional : CategoryType::principal;
        catalog.categories.append(category);
    }
    for (int p = 0; p < productCount; ++p) {
        Product product;
        product.id = QStringLiteral("p%1").arg(p);
        product.name = words[p % words.size()] + QStringLiteral(" especial %1").arg(p);
        product.price = 5 + p % 40;
        // There are only 17 distinct values, so products tie on sortOrder: p0, p17 and p34 all get
        // 0.
        product.sortOrder = p % 17;
        // p0, p23, p46 and so on keep the default category id, which leaves 22 of 500 products
        // without a generated category.
        if (p % 23 != 0)
            product.categoryId = QStringLiteral("c%1").arg(p % categoryCount);
        product.active = p % 31 != 0;
        catalog.products.append(product);
    }
    return catalog;
}

void BM_PickerSections(benchmark::State& run)
{
    const int products = int(run.range(0));
    const auto catalog = makeCatalog(products, products / 10);
    // The second argument picks the search: 1 passes acai without the accents that one name in
    // six, Açaí, carries, and 0 passes a null string.
    const QString search = run.range(1) ? QStringLiteral("acai") : QString();
    RememberedExpansion remembered;
    for (auto _ : run)
        benchmark::DoNotOptimize(buildPickerSections(catalog.products, catalog.categories, search, remembered));
}
BENCHMARK(BM_PickerSections)->Args({500, 0})->Args({500, 1})->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMicrosecond);

// A real state and scope around one desktop flow at 2,000 products.
struct FlowBench {
    // Members are built in this order and destroyed in reverse. The store needs the folder's path,
    // the state needs the store and the scope needs the members above it, so the folder is removed
    // last, after the store has gone.
    QTemporaryDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    AppState state{store};
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    ui::DesktopWindowControl window{nullptr};
    ui::DesktopScope scope{state, store, *l10n, ui::DesktopServices::nulls(), window, {}};

    FlowBench()
    {
        const auto catalog = makeCatalog(2000, 200);
        state.replaceBackupCatalogData(catalog.categories, catalog.products, {});
    }
};

void BM_GridNotificationUnchanged(benchmark::State& run)
{
    FlowBench bench;
    ui::AddItemFlow::Options options;
    options.desktopMode = true;
    // Built once, before timing, so the loop pays for the notification alone. The loop changes
    // nothing in the state between calls.
    ui::AddItemFlow flow(bench.scope, std::move(options));
    flow.resize(1000, 800);
    for (auto _ : run)
        bench.state.notify();
}
BENCHMARK(BM_GridNotificationUnchanged)->Unit(benchmark::kMillisecond);

void BM_GridFullBuild(benchmark::State& run)
{
    FlowBench bench;
    ui::DesktopCatalogGrid grid(*bench.l10n, DesktopCatalogDensity::large, {});
    grid.resize(1000, 800);
    const auto sections = buildPickerSections(bench.state.products(), bench.state.categories(), {}, {});
    const auto settings = StockSettings::of(bench.state);
    const auto money = ui::AppCurrency::formatOf(bench.state);
    for (auto _ : run) {
        grid.present(sections, {}, std::nullopt, settings, money);
        // deleteLater only posts an event, and no event loop runs here to deliver it. Flushing
        // these events each round keeps discarded objects from piling up and counts their
        // destruction in the build time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_GridFullBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen while QApplication is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
