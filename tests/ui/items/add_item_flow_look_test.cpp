/*
 * Drives the add-item flow through its screens and saves a numbered picture of each, first in the
 * narrow layout and then as the desktop grid in several widths and densities. The path is one
 * continuous session: each press or typed text starts from the state the step before left, so
 * steps cannot be reordered freely. The fixture supplies the catalog and the input helpers, and
 * the class here adds taking a picture and rebuilding the flow at another size. Nothing is
 * compared; the pictures are the result.
 */
#include "item_flow_fixture.h"

#include "kit/desktop_theme.h"

#include <QDir>
#include <QScrollArea>

namespace mesavo::ui::test {
namespace {

// Renders every screen of the flow into PNG files, to be looked at (MESAVO_ITEMS_LOOK names the folder).
// Skipped otherwise.
class AddItemFlowLook : public ItemFlowFixture {
protected:
    // Settles on both sides of a short wait so that work finishing late is still in the picture.
    // grab() renders the flow widget itself, without the window around it.
    void shoot(const QString& folder, const QString& name)
    {
        settle();
        QTest::qWait(50);
        settle();
        flow->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    void reopen(bool desktop, int width, int height, DesktopCatalogDensity density = DesktopCatalogDensity::large)
    {
        // open() overwrites the pointer without deleting, so the old flow must go first or it
        // would stay in the host beside the new one.
        delete flow;
        flow = nullptr;
        host.resize(width, height);
        open(desktop, {}, density);
        flow->resize(width, height);
        settle();
    }
};

TEST_F(AddItemFlowLook, Screens)
{
    const QString folder = qEnvironmentVariable("MESAVO_ITEMS_LOOK");
    if (folder.isEmpty())
        GTEST_SKIP() << "only shown on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    QDir().mkpath(folder);
    stockControl(true);
    // Stock 3 lies under the threshold of 5, and cola below is tracked at 0, so the pictures cover
    // a low and an exhausted product. These changes must come before reopen(), which publishes the
    // catalog.
    productById("fries").stock = 3;
    productById("fries").lowStockThreshold = 5;
    productById("cola").stockTracking = true;
    productById("cola").stock = 0;
    productById("burger").menuDescription = QStringLiteral("Pão, carne 180 g, queijo e salada");
    reopen(false, 560, 820);
    shoot(folder, QStringLiteral("01-picker"));
    typeInto(QStringLiteral("add-item-search"), QStringLiteral("ba"));
    shoot(folder, QStringLiteral("02-search"));
    typeInto(QStringLiteral("add-item-search"), QStringLiteral("zzz"));
    shoot(folder, QStringLiteral("03-no-result"));
    typeInto(QStringLiteral("add-item-search"), QString());
    press(QStringLiteral("add-item-chip-lanches"));
    shoot(folder, QStringLiteral("04-chip"));
    // A second press on the active chip clears the filter, so rows of other categories can be
    // reached again.
    press(QStringLiteral("add-item-chip-lanches"));
    press(QStringLiteral("add-item-row-fries"));
    press(QStringLiteral("add-item-qty-plus"));
    shoot(folder, QStringLiteral("05-unit-stock"));
    press(QStringLiteral("add-item-back"));
    press(QStringLiteral("add-item-row-burger"));
    press(QStringLiteral("add-item-addition-plus-cheese"));
    press(QStringLiteral("add-item-quick-note-0"));
    shoot(folder, QStringLiteral("06-unit-additions"));
    press(QStringLiteral("add-item-back"));
    press(QStringLiteral("add-item-row-buffet"));
    typeInto(QStringLiteral("add-item-weight"), QStringLiteral("1,5"));
    shoot(folder, QStringLiteral("07-weight"));
    press(QStringLiteral("add-item-back"));
    press(QStringLiteral("add-item-row-pizza"));
    press(QStringLiteral("pizza-size-g"));
    shoot(folder, QStringLiteral("08-pizza-size"));
    press(QStringLiteral("pizza-next"));
    press(QStringLiteral("pizza-flavor-cal"));
    // The size "g" allows two flavors, so both can be chosen for one pizza.
    press(QStringLiteral("pizza-flavor-mus"));
    shoot(folder, QStringLiteral("09-pizza-flavors"));
    press(QStringLiteral("pizza-next"));
    press(QStringLiteral("pizza-border-cat"));
    shoot(folder, QStringLiteral("10-pizza-border"));
    press(QStringLiteral("pizza-next"));
    shoot(folder, QStringLiteral("11-pizza-finalize"));
    press(QStringLiteral("pizza-confirm"));
    shoot(folder, QStringLiteral("12-success"));
    // The narrow flow rests on its success screen after a confirmation, and this button leads back
    // to the picker.
    press(QStringLiteral("add-item-add-another"));
    press(QStringLiteral("add-item-row-bare"));
    shoot(folder, QStringLiteral("13-pizza-none"));
    // Three widths by two densities give six grid pictures, told apart by density and width in the
    // file name.
    for (const int width : {640, 800, 1000}) {
        for (const auto density : {DesktopCatalogDensity::large, DesktopCatalogDensity::compact}) {
            reopen(true, width, 760, density);
            shoot(folder, QStringLiteral("20-grid-%1-%2").arg(toStorage(density)).arg(width));
        }
    }
}

} // namespace
} // namespace mesavo::ui::test
