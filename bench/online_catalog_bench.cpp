// The online menu's catalog document: exportOnlineCatalog and its JSON text, for 300 and for 3,000 products
// (a third of them pizzas with 4 sizes and 20 flavours) over 100 categories. The 3,000 case should take at
// most 12 times the 300 case.

#include "online/online_catalog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace mesavo;

namespace {

// The additional type is tested first, so an index divisible by both 10 and 3, such as 30, becomes
// adicional and not pizza. The 100 categories split into 10 adicional, 30 pizza and 60 principal.
QList<Category> onlineBenchCategories()
{
    QList<Category> categories;
    for (int i = 0; i < 100; ++i) {
        Category c;
        c.id = QStringLiteral("cat_%1").arg(i);
        c.name = QStringLiteral("Categoria %1").arg(i);
        c.type = i % 10 == 0 ? CategoryType::adicional : (i % 3 == 0 ? CategoryType::pizza : CategoryType::principal);
        categories << c;
    }
    return categories;
}

PizzaCategoryConfig onlineBenchPizza(int seed)
{
    PizzaCategoryConfig config;
    // Pizzas are every third product, so their seeds 0, 3, 6 alternate between the average and the
    // highest rule.
    config.pricingRule = seed % 2 ? PizzaPricingRule::highestFlavor : PizzaPricingRule::averageFlavor;
    for (int s = 0; s < 4; ++s)
        config.variations << PizzaVariation{QStringLiteral("size_%1").arg(s), QStringLiteral("Tamanho %1").arg(s), s, 30.0 + s * 10, s + 1, true};
    for (int f = 0; f < 20; ++f) {
        PizzaFlavor flavor;
        flavor.id = QStringLiteral("flavor_%1").arg(f);
        flavor.name = QStringLiteral("Sabor %1").arg(f);
        flavor.sortOrder = f;
        for (int s = 0; s < 4; ++s)
            flavor.priceByVariationId.insert(QStringLiteral("size_%1").arg(s), 29.9 + s * 10 + f * 0.5);
        config.flavors << flavor;
    }
    return config;
}

QList<Product> onlineBenchProducts(int count)
{
    QList<Product> products;
    for (int i = 0; i < count; ++i) {
        Product p;
        p.id = QStringLiteral("product_%1").arg(i);
        p.name = QStringLiteral("Produto número %1").arg(i);
        p.price = 9.9 + (i % 50) * 0.35;
        p.categoryId = QStringLiteral("cat_%1").arg(i % 100);
        // The extra list can repeat an id: product 93 gets cat_0 twice, and product 100 has cat_0
        // as its main category too.
        p.additionalCategoryIds = {QStringLiteral("cat_0"), QStringLiteral("cat_%1").arg((i + 7) % 100)};
        p.menuDescription = QStringLiteral("Descrição do produto %1").arg(i);
        p.menuBadges = {MenuProductBadge::bestSeller};
        p.stockTracking = i % 5 == 0;
        // Tracked products can have no stock: 0, 35 and 70 are divisible by both 5 and 7.
        p.stock = i % 7;
        if (i % 3 == 0) {
            p.kind = ProductKind::pizza;
            p.pizzaConfig = onlineBenchPizza(i);
        }
        products << p;
    }
    return products;
}

void BM_ExportAndEncode(benchmark::State& state)
{
    // Both lists are built before the timed loop, so only the export and its encoding are
    // measured.
    const QList<Category> categories = onlineBenchCategories();
    const QList<Product> products = onlineBenchProducts(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = online::exportOnlineCatalog(categories, products).dump();
        // Overwritten, not summed: the counter reports the size of one document.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(BM_ExportAndEncode)->Unit(benchmark::kMillisecond)->Arg(300)->Arg(3000)->MinTime(2.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
