// Menu sharing: the menu data and the story pages with photos for 100 and for 300 products (one JPEG on disk
// per product, each decoded once per render), which should grow no more than 3.5 times; the share sheet's
// 0.36 preview, end to end through the worker, with the UI thread's own CPU time beside it; and the
// product form's order-history check over 100,000 stored orders.

#include "catalog/menu_share/menu_share_image.h"
#include "catalog/menu_share/menu_share_sheet_controller.h"

#include "analytics/app_analytics_port.h"
#include "l10n/app_localizations_lookup.h"
#include "models/generic_order.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_store.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <ctime>
#include <qcoro/qcorotask.h>

using namespace mesavo;
using namespace mesavo::catalog;

namespace {

constexpr int kStoredOrders = 100000;

// Created on the first call and shared by the whole process, so photos written for one benchmark
// serve the next. The static's destructor removes the folder at exit.
QTemporaryDir& benchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// A photo per product, each its own file, so no decode is shared between rows.
QString photoFor(int i)
{
    const QString path = QDir(benchFolder().path()).filePath(QStringLiteral("photo_%1.jpg").arg(i));
    // The name depends only on i, so a photo is drawn and encoded once: the 300-product menu can
    // reuse the first 100, and repeated calls of a benchmark function find their files ready.
    if (!QFile::exists(path)) {
        QImage image(640, 480, QImage::Format_RGB32);
        // 37 shares no factor with 360, so 360 photos pass before a hue repeats; photo 10 gets 370
        // % 360 = 10.
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        QPainter p(&image);
        p.setPen(QPen(Qt::white, 24));
        p.drawEllipse(QPoint(320, 240), 100 + i % 80, 90);
        // The painter has to let go of the image before it is saved, so that the file holds the
        // finished drawing.
        p.end();
        image.save(path, "JPG", 85);
    }
    return path;
}

struct BenchMenu {
    QList<Category> categories;
    QList<Product> products;
};

// Photos are written here, so callers build the menu before their timed loop to keep JPEG encoding
// out of the figures.
BenchMenu benchMenu(int productCount)
{
    BenchMenu menu;
    for (int c = 0; c < 6; ++c) {
        Category category;
        category.id = QStringLiteral("c%1").arg(c);
        category.name = QStringLiteral("Categoria %1").arg(c + 1);
        category.sortOrder = c;
        menu.categories.append(category);
    }
    for (int i = 0; i < productCount; ++i) {
        Product p;
        p.id = QStringLiteral("p%1").arg(i);
        p.name = QStringLiteral("Produto da casa %1").arg(i + 1);
        p.price = 12 + (i % 40);
        // Spreads the products evenly: 100 of them put 17 in each of c0 to c3 and 16 in each of c4
        // and c5.
        p.categoryId = QStringLiteral("c%1").arg(i % 6);
        p.sortOrder = i;
        p.menuDescription = QStringLiteral("Pão brioche, burger artesanal e molho da casa");
        p.menuImagePath = photoFor(i);
        // Products 0, 7, 14 and so on carry two badges, 15 of the first 100.
        if (i % 7 == 0)
            p.menuBadges = {MenuProductBadge::bestSeller, MenuProductBadge::spicy};
        menu.products.append(p);
    }
    return menu;
}

MenuShareOptions storyWithPhotos()
{
    MenuShareOptions options;
    options.format = MenuShareFormat::story;
    options.showPhotos = true;
    return options;
}

MenuShareStoreInfo benchStore()
{
    MenuShareStoreInfo store;
    store.storeName = QStringLiteral("Casa da Ana");
    store.phone = QStringLiteral("(11) 3333-4444");
    store.whatsapp = QStringLiteral("11 99999-0000");
    store.address = QStringLiteral("Rua A, 10");
    return store;
}

void BM_MenuStoryPagesWithPhotos(benchmark::State& st)
{
    const int count = int(st.range(0));
    const BenchMenu menu = benchMenu(count);
    const MenuShareOptions options = storyWithPhotos();
    int pages = 0;
    int decoded = 0;
    for (auto _ : st) {
        // Built inside the loop, so the measured time covers buildMenuData as well as the drawing.
        MenuShareImageInput input{currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")),
                                  QStringLiteral("pt_BR"), buildMenuData(menu.categories, options, menu.products), options,
                                  benchStore(), 1};
        // Fresh for each render, so the reported count is one render's decodes and not a sum over
        // iterations.
        MenuShareImageStats stats;
        const QList<QImage> images = renderMenuShareImages(input, &stats);
        benchmark::DoNotOptimize(images.constData());
        pages = int(images.size());
        decoded = stats.photosDecoded;
    }
    st.counters["pages"] = pages;
    st.counters["photos_decoded"] = decoded;
}
BENCHMARK(BM_MenuStoryPagesWithPhotos)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of the calling thread alone: work on other threads and time spent blocked do not count.
// Seconds and nanoseconds are joined, so 2 s and 500,000,000 ns give 2.5.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The preview as the sheet runs it: pages drawn on a worker, applied back on this thread.
void BM_SheetPreviewAt036(benchmark::State& st)
{
    const BenchMenu menu = benchMenu(100);
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    storyWithPhotos().save(store);
    store.setString(QStringLiteral("loja_nome"), QStringLiteral("Casa da Ana"));
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    NullAppAnalytics analytics;
    NullShareHandOff handOff;
    // The store, texts, analytics and hand-off are declared before the controller and so outlive
    // it.
    MenuShareSheetController controller({store, *l10n, currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")),
                                         analytics, handOff, std::make_shared<MenuShareFiles>(dir.path()), {}, {}},
                                        menu.products, menu.categories);
    // Loading is finished before timing starts, so the loop measures refreshes only.
    QCoro::waitFor(controller.load());
    double uiCpu = 0;
    for (auto _ : st) {
        // waitFor runs an event loop on this thread until the refresh is done, so the difference
        // holds what this thread executes meanwhile, not its idle waiting or the worker's drawing.
        const double before = threadCpuSeconds();
        QCoro::waitFor(controller.refreshPreview());
        uiCpu += threadCpuSeconds() - before;
    }
    st.counters["pages"] = double(controller.previewPages().size());
    // kAvgIterations divides by the iteration count: 0.5 s of UI time over 100 iterations is 500
    // ms in total and is reported as 5.
    st.counters["ui_thread_ms"] = benchmark::Counter(uiCpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SheetPreviewAt036)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the form of a product no order ever sold: the check reads every stored line.
void BM_HasProductOrderHistory(benchmark::State& st)
{
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    QList<Product> products;
    // p0 to p40 is one product more than the order lines below use.
    for (int i = 0; i < 41; ++i) {
        Product p;
        p.id = QStringLiteral("p%1").arg(i);
        p.name = QStringLiteral("Produto %1").arg(i);
        products.append(p);
    }
    SharedPrefsCatalogPersistence(store).saveProducts(products);
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
    for (int i = 0; i < kStoredOrders; ++i) {
        auto order = std::make_shared<GenericOrder>(QStringLiteral("o%1").arg(i), QStringLiteral("%1").arg(i % 30),
                                                    GenericOrderType::mesa, GenericOrderStatus::closed);
        QList<GenericOrderItem> lines;
        for (int l = 0; l < 3; ++l) {
            GenericOrderItem item;
            // The remainder wraps at 40: order 39 sells p39, p0 and p1.
            item.productId = QStringLiteral("p%1").arg((i + l) % 40); // never p40
            item.quantity = 1;
            item.unitPrice = 10;
            lines.append(item);
        }
        items.insert(order->id, lines);
        orders.append(order);
    }
    // Products and orders are saved before the state exists, so that initialize can find them in
    // the store.
    OrdersRepository(store).saveNow(orders, items);
    AppState state(store);
    QCoro::waitFor(state.initialize());
    const Product neverSold = products.last();
    // Starts as true, so a found counter of 0 can only come from the check's own answer.
    bool found = true;
    for (auto _ : st) {
        found = state.catalog().hasProductOrderHistory(neverSold);
        benchmark::DoNotOptimize(found);
    }
    st.counters["found"] = found ? 1 : 0;
    st.counters["orders"] = double(state.genericOrders().size());
}
BENCHMARK(BM_HasProductOrderHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Needs the application object, for its directory and for the font database. addApplicationFont
// returns -1 on failure, and the file is then tried in the data/fonts folder one level above the
// binary's own folder.
void registerBenchFonts()
{
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/../data/fonts"));
    const QDir beside(QCoreApplication::applicationDirPath() + QStringLiteral("/data/fonts"));
    for (const char* name : {"Roboto-Regular.ttf", "Roboto-Medium.ttf", "Roboto-Bold.ttf"}) {
        const QString file = QString::fromLatin1(name);
        if (QFontDatabase::addApplicationFont(beside.filePath(file)) < 0)
            QFontDatabase::addApplicationFont(fonts.filePath(file));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QGuiApplication is constructed, which is when the platform plugin is
    // loaded.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerBenchFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
