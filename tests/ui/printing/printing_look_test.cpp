/*
 * Renders the sectors, printer and print log screens with made-up data and saves each as a PNG,
 * for a person to look at; it compares nothing. One test walks through all the screens on a shared
 * store, fake platform and log, so the order counts: the log is grabbed empty before it is filled,
 * and the printer list is replaced between screens. Each screen lives in its own host widget,
 * which is gone before the next one is built.
 */
#include "printing_ui_support.h"

#include "kit/desktop_theme.h"
#include "kit/snackbar.h"
#include "models/clock.h"
#include "printing/print_logs_screen.h"
#include "printing/printer_section.h"
#include "printing/production_sectors_section.h"
#include "state/app_state.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mesavo::ui::test {
namespace {

// Grabs the printing screens into PNGs for a look (MESAVO_PRINT_LOOK names the folder). Skipped otherwise.
class PrintingLook : public ShellFixture {
protected:
    // The result of the wait isn't used, so a screen that never becomes ready is still grabbed
    // after the timeout. The further 150 ms let late painting and layout finish.
    void grab(QWidget& host, const QString& name, const std::function<bool()>& ready)
    {
        host.show();
        mesavo::test::printingWaitFor(ready);
        QTest::qWait(150);
        settle();
        host.grab().save(QDir(qEnvironmentVariable("MESAVO_PRINT_LOOK")).filePath(name + ".png"));
    }
};

TEST_F(PrintingLook, Screens)
{
    if (qEnvironmentVariableIsEmpty("MESAVO_PRINT_LOOK"))
        GTEST_SKIP() << "only grabbed on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    QCoro::waitFor(state.initialize());
    // Fixes the current time, so that log rows get the same dates on every run.
    ScopedManualClock clock{LocalDateTime::fromParts(2025, 3, 7, 9, 0)};
    auto fake = std::make_shared<mesavo::test::FakePrinterPlatform>(QList<SystemPrinter>{});
    mesavo::test::PrintingUiDeps deps{store, dataDir.filePath("mesavo.db"), fake};

    // The style is bound to the host's object name, so the background doesn't spread to the child
    // widgets as a bare rule would.
    const auto page = [](int width, int height) {
        auto host = std::make_unique<QWidget>();
        host->resize(width, height);
        host->setObjectName(QStringLiteral("printing-look-host"));
        host->setStyleSheet(QStringLiteral("#printing-look-host { background: %1; }").arg(theme::pageBackground.name()));
        SnackbarHost::install(host.get());
        return host;
    };
    // The scroll area takes ownership of the content and the host owns the scroll area, so
    // dropping the host frees everything.
    const auto inScroll = [](QWidget* host, QWidget* content) {
        auto* layout = new QVBoxLayout(host);
        auto* scroll = new QScrollArea(host);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);
        layout->addWidget(scroll);
    };

    {
        auto host = page(760, 640);
        auto* s = new ProductionSectorsSection(state, *l10n, store, deps.factory());
        inScroll(host.get(), s);
        grab(*host, "sectors-none", [s] { return !s->loading(); });
    }
    {
        fake->setPrinters({{"cozinha", "Cozinha - Epson TM-T20", {}, {}, {}, true, true},
                           {"bar", "Bar", {}, {}, {}, false, true},
                           {"caixa", "Caixa", {}, {}, {}, false, true}});
        // "bar-antigo" is none of the three printer ids, so the grab shows a sector whose saved
        // printer no longer exists.
        store.setString(QStringLiteral("production_sector_printers_v1"), QStringLiteral("{\"beverages\":\"bar-antigo\"}"));
        auto host = page(760, 820);
        auto* s = new ProductionSectorsSection(state, *l10n, store, deps.factory());
        inScroll(host.get(), s);
        grab(*host, "sectors-three", [s] { return !s->loading(); });
    }
    fake->setPrinters({{"office", "Office LaserJet", {}, {}, {}, true, true}, {"bar", "Bar", {}, {}, {}, false, true},
                       {"old", "Old Dot Matrix", {}, {}, {}, false, false}});
    for (const int width : {1200, 900}) {
        auto host = page(width, 760);
        // The two empty callbacks will do, because nothing is clicked here.
        auto* s = new PrinterSection(true, *l10n, store, {deps.factory(), {}, {}});
        inScroll(host.get(), s);
        grab(*host, QStringLiteral("printer-desktop-%1").arg(width), [s] { return !s->loadingPrinters(); });
    }
    {
        auto host = page(760, 1500);
        auto* s = new PrinterSection(false, *l10n, store, {deps.factory(), {}, {}});
        inScroll(host.get(), s);
        grab(*host, "printer-thermal", [s] { return !s->loadingPrinters(); });
    }
    const auto logs = [&](const QString& name, std::optional<PrintLogRange> range) {
        auto host = page(900, 640);
        PrintLogsScreenDeps d;
        d.log = &deps.log;
        d.printing = deps.factory();
        d.pickRange = [range](QWidget*, std::optional<PrintLogRange>) -> QCoro::Task<std::optional<PrintLogRange>> {
            co_return range;
        };
        auto* screen = new PrintLogsScreen(*l10n, d);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        // Choosing "range" asks pickRange, which answers at once with the given range instead of
        // opening a dialog.
        if (range)
            screen->choose("range");
        grab(*host, name, [screen] { return !screen->pager().loading(); });
    };
    logs("logs-empty", std::nullopt);
    for (int i = 0; i < 120; ++i) {
        // i / 40 spreads the rows over three days, 40 on each: row 0 is 3 March 09:00, row 40 is 4
        // March 09:40, row 119 is 5 March 10:59.
        clock.clock().setNow(LocalDateTime::fromParts(2025, 3, 3 + i / 40, 9, 0) + std::chrono::minutes(i));
        // Every third row fails, starting with row 0, which gives 40 failures with an error text
        // among the 120.
        const bool ok = i % 3 != 0;
        deps.log.registrarLogImpressao(i % 5 == 0 ? "mesa" : "pedido_detalhado", QStringLiteral("ord-%1").arg(i), ok,
                                       ok ? std::nullopt
                                          : std::optional<QString>(QStringLiteral("Pedido #%1 na impressora Cozinha: a impressora parou "
                                                                                  "(media-empty). O trabalho continua na fila.")
                                                                       .arg(i)));
    }
    logs("logs-120", std::nullopt);
    // A range with the same first and last day; rows 40 to 79 were logged on it.
    logs("logs-range", PrintLogRange{QDate(2025, 3, 4), QDate(2025, 3, 4)});
}

} // namespace
} // namespace mesavo::ui::test
