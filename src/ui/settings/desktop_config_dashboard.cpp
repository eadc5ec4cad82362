/*
 * Builds the desktop settings home as one scrolling column of panels, filled once in the
 * constructor from the inputs struct. The build methods create the widgets and copy the callbacks
 * out of the inputs, so a click goes from a card straight to the hub's function. After
 * construction two things change: LAN host events rewrite the server item through updateServer,
 * and resizing adapts the side margin and the destination grid's columns. The server label has to
 * be built before those events are connected, because updateServer writes into it. The breakpoints
 * and shown texts sit in static functions that need no widget.
 */
#include "settings/desktop_config_dashboard.h"

#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "reports/common/report_widgets.h"
#include "settings/settings_destinations.h"
#include "settings/settings_grid.h"
#include "shell/ports/desktop_ports.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {

namespace config_dashboard {

// Ink and muted are for text, red, orange and green carry severity or state, and blue marks a
// backup that exists.
const QColor kInk{0x2B, 0x23, 0x20};
const QColor kMuted{0x73, 0x73, 0x73};
const QColor kRed{0xC8, 0x3C, 0x32};
const QColor kOrange{0xD8, 0x79, 0x00};
const QColor kGreen{0x23, 0x87, 0x4F};
const QColor kBlue{0x33, 0x67, 0xB1};
const QColor kBrand{0xB9, 0x4C, 0x2D};

// A missing value and a blank one both come out empty, so callers need a single isEmpty test to
// decide whether to show an item.
QString trimmedOrEmpty(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

// A clickable white card with the dashboard's border.
SettingsClickable* dashCard(const QString& name, std::function<void()> action, QWidget* parent, const QColor& tint = Qt::white,
                            const QColor& border = QColor(0xE9, 0xE1, 0xDC))
{
    // An empty action is allowed: health checks without a section pass one.
    auto* card = new SettingsClickable(std::move(action), parent);
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The rule is tied to the object name because QLabel is a QFrame too, and a bare QFrame
    // selector would draw the border around the labels inside. The name must therefore work as a
    // style sheet id. HexArgb keeps the tint's alpha, so red at 0.06 becomes #0fc83c32, while the
    // border is written without alpha.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }"
                                       "QFrame#%1:hover { border-color: #D8C2B8; }")
                            .arg(name, tint.name(QColor::HexArgb), border.name()));
    return card;
}

// QLabel guesses the format by default. Forcing plain text keeps a store name or check summary
// containing tags from being rendered as markup.
QLabel* plainLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent)
{
    auto* label = reportLabel(text, size, weight, color, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace config_dashboard

using namespace config_dashboard;

// The localizations are held by reference and must outlive the dashboard. The inputs are moved in,
// so the builders below read m_in and not the parameter.
DesktopConfigDashboard::DesktopConfigDashboard(const AppLocalizations& l10n, DesktopConfigDashboardInputs inputs, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_in(std::move(inputs)), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("settings-dashboard"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName(QStringLiteral("settings-dashboard-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(m_scroll);
    body->setObjectName(QStringLiteral("settings-dashboard-body"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    body->setStyleSheet(QStringLiteral("QWidget#settings-dashboard-body { background: #F7F3F0; }"));
    m_body = new QVBoxLayout(body);
    // Starts from the narrow default of 16, and resizeEvent widens it once the real width is
    // known.
    m_body->setContentsMargins(m_margin, 20, m_margin, 28);
    m_body->setSpacing(16);
    m_body->addWidget(buildHeader(body));
    m_body->addWidget(buildStatus(body));
    m_body->addWidget(buildHealth(body));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* pageTitle = plainLabel(m_l10n.settingsDashboardTitle(), 17, 800, kInk, body);
    pageTitle->setObjectName(QStringLiteral("desktop-page-title")); // the shell's name for a page's title
    titles->addWidget(pageTitle);
    titles->addWidget(plainLabel(m_l10n.settingsDashboardSubtitle(), 12, 400, kMuted, body));
    m_body->addSpacing(4);
    m_body->addLayout(titles);
    m_body->addWidget(buildGrid(body));
    m_body->addWidget(buildTechnical(body));
    m_body->addStretch(1);
    // The body gets its layout before it is handed over, as QScrollArea requires; a layout added
    // afterwards would leave the content invisible.
    m_scroll->setWidget(body);
    root->addWidget(m_scroll);

    // Without a host the server item keeps its switched-off text. With one, m_in's shared pointer
    // keeps the host alive as long as the dashboard, and naming this as receiver drops the
    // connections when the dashboard is destroyed.
    if (m_in.lanHost) {
        connect(&m_in.lanHost->events(), &LanHostEvents::statusChanged, this, &DesktopConfigDashboard::updateServer);
        connect(&m_in.lanHost->events(), &LanHostEvents::clientsChanged, this, &DesktopConfigDashboard::updateServer);
    }
}

// Takes the width of the whole dashboard: 859 gives one column, 860 to 1179 two, and 1180 or more
// three.
int DesktopConfigDashboard::gridColumnsFor(int width)
{
    return width < 860 ? 1 : width < 1180 ? 2 : 3;
}

// Shares the 860 limit with gridColumnsFor, so the wider margin arrives together with the second
// column.
int DesktopConfigDashboard::sideMarginFor(int width)
{
    return width < 860 ? 16 : 28;
}

// Handed to the health grid as its column rule, with limits of its own: 599 gives one column, 600
// to 939 two, 940 or more three.
int DesktopConfigDashboard::healthColumnsFor(int innerWidth)
{
    return innerWidth >= 940 ? 3 : innerWidth >= 600 ? 2 : 1;
}

// A name made only of spaces counts as missing. The header and the technical panel both use this,
// so they show the same name.
QString DesktopConfigDashboard::shownStoreName(const AppLocalizations& l10n, const std::optional<QString>& name)
{
    const auto trimmed = trimmedOrEmpty(name);
    return trimmed.isEmpty() ? l10n.settingsDashboardLocalStore() : trimmed;
}

// A null host is accepted and reads as switched off, which lets callers pass the raw pointer of an
// empty shared_ptr. Clients in other states are left out of the number: three clients with two
// approved give 2.
QString DesktopConfigDashboard::serverValue(const AppLocalizations& l10n, const LanHostPort* host)
{
    if (!host || host->status() != LanServerStatus::running)
        return l10n.uiDesligado();
    int approved = 0;
    for (const auto& client : host->clients())
        if (client.state == GarcomConnectionState::approved)
            ++approved;
    return l10n.serverPagePhonesConnected(approved);
}

// Returns 0 as long as no grid exists.
int DesktopConfigDashboard::gridColumns() const
{
    return m_grid ? m_grid->columns() : 0;
}

// Returns 0 when the summary had nothing pending, since buildHealth creates the grid only for
// pending checks.
int DesktopConfigDashboard::healthColumns() const
{
    return m_health ? m_health->columns() : 0;
}

void DesktopConfigDashboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The grid's column rule reads the dashboard's width, so the grid is told to recompute here
    // instead of relying on its own size changing.
    if (m_grid)
        m_grid->refresh();
    const int margin = sideMarginFor(event->size().width());
    // The layout is touched only when a breakpoint is crossed. Going from 859 to 860 moves the
    // margin from 16 to 28, while 900 to 1000 changes nothing.
    if (margin != m_margin) {
        m_margin = margin;
        m_body->setContentsMargins(m_margin, 20, m_margin, 28);
    }
}

QWidget* DesktopConfigDashboard::buildHeader(QWidget* parent)
{
    auto* card = settingsPanel(parent, QStringLiteral("settings-dashboard-header"), 20, 16);
    // The cast is unchecked, so settingsPanel has to install a QVBoxLayout. The other panel
    // builders depend on the same thing.
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    auto* row = new QHBoxLayout();
    row->setSpacing(14);
    row->addWidget(reportIconSquare(MaterialIcon::desktopWindows, kBrand, 52, 28, 0.10, card, 14));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    texts->addWidget(plainLabel(QStringLiteral("Mesavo Desktop"), 20, 800, kInk, card));
    auto* store = plainLabel(m_l10n.settingsDashboardConnectedTo(shownStoreName(m_l10n, m_in.storeName)), 13, 500, kMuted, card);
    store->setObjectName(QStringLiteral("settings-dashboard-store"));
    store->setWordWrap(true);
    texts->addWidget(store);
    // A blank id leaves the reference line out altogether. The line shows the short form; the full
    // id can be copied in the technical panel.
    const auto storeId = trimmedOrEmpty(m_in.storeId);
    if (!storeId.isEmpty()) {
        auto* ref = plainLabel(m_l10n.settingsDashboardStoreRef(settings::shortDesktopId(storeId)), 12, 500, kMuted, card);
        ref->setObjectName(QStringLiteral("settings-dashboard-store-ref"));
        texts->addWidget(ref);
    }
    row->addLayout(texts, 1);
    layout->addLayout(row);
    return card;
}

QWidget* DesktopConfigDashboard::buildStatus(QWidget* parent)
{
    auto* card = settingsPanel(parent, QStringLiteral("settings-dashboard-status"), 16, 16);
    // Created without a parent because the card already has its layout; addLayout then takes it
    // over as a nested one.
    auto* flow = new FlowLayout(nullptr, 12);
    static_cast<QVBoxLayout*>(card->layout())->addLayout(flow);

    // Captures by reference, which is fine because it is called only while buildStatus runs. Click
    // handlers outlive that call and must own what they capture. The two out-pointers hand back
    // widgets the dashboard wants to keep and may be null.
    auto item = [&](const QString& name, MaterialIcon icon, const QString& label, const QString& value, const QColor& color,
                    std::function<void()> tap, QLabel** valueOut, QWidget** iconOut) {
        auto* box = dashCard(name, std::move(tap), card, QColor(0xFB, 0xF8, 0xF6));
        box->setMinimumWidth(260);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(14, 10, 16, 10);
        row->setSpacing(12);
        auto* square = reportIconSquare(icon, color, 38, 22, 0.12, box, 10);
        row->addWidget(square);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        texts->addWidget(plainLabel(label, 11, 600, kMuted, box));
        auto* shown = plainLabel(value, 14, 800, color, box);
        shown->setObjectName(name + QStringLiteral("-value"));
        texts->addWidget(shown);
        row->addLayout(texts, 1);
        row->addWidget(new IconLabel(MaterialIcon::chevronRight, 18, kMuted, box));
        flow->addWidget(box);
        if (valueOut)
            *valueOut = shown;
        if (iconOut)
            *iconOut = square;
    };

    // Copied to a local so that both handlers carry their own function and need no access to the
    // dashboard. They test it before the call, as invoking an empty std::function throws.
    auto openSection = m_in.openSection;
    // Worded relative to the time of building. The label isn't kept, so the text stays until the
    // hub builds a new dashboard.
    const auto backupValue = settings::relativeBackupDate(m_l10n, m_in.lastBackup, Clock::now());
    item(QStringLiteral("settings-status-backup"), MaterialIcon::backup, m_l10n.settingsDashboardLastBackup(), backupValue,
         m_in.lastBackup ? kBlue : kRed, [openSection] {
             if (openSection)
                 openSection(settings::kBackupSupportGroup, QStringLiteral("backup"));
         },
         nullptr, nullptr);
    // The pointer is tested first because the host may be absent, and absent looks the same as
    // stopped: muted instead of green.
    const bool running = m_in.lanHost && m_in.lanHost->status() == LanServerStatus::running;
    item(QStringLiteral("settings-status-server"), MaterialIcon::router, m_l10n.serverPageTitle(),
         serverValue(m_l10n, m_in.lanHost.get()), running ? kGreen : kMuted, [openSection] {
             if (openSection)
                 openSection(settings::kLocalNetworkGroup, std::nullopt);
         },
         &m_serverValue, &m_serverIcon);
    return card;
}

// Runs on both status and client changes and recomputes everything from the host, so the order in
// which the signals arrive doesn't matter.
void DesktopConfigDashboard::updateServer()
{
    if (!m_serverValue)
        return;
    const bool running = m_in.lanHost && m_in.lanHost->status() == LanServerStatus::running;
    m_serverValue->setText(serverValue(m_l10n, m_in.lanHost.get()));
    // Size and weight repeat the values used in buildStatus, so only the colour moves between
    // green and muted.
    styleReportText(m_serverValue, 14, 800, running ? kGreen : kMuted);
}

QWidget* DesktopConfigDashboard::buildHealth(QWidget* parent)
{
    const bool failed = m_in.diagnostics.phase == SettingsDiagnosticsRun::Phase::failed;
    // Stays empty unless the run has finished. Together with the failed flag this lets the summary
    // tell three cases apart: failed, finished with results, and no outcome yet.
    std::optional<QList<DiagnosticResult>> results;
    if (m_in.diagnostics.phase == SettingsDiagnosticsRun::Phase::finished)
        results = m_in.diagnostics.results;
    const auto summary = settings::summarizeHealth(m_l10n, results, failed);
    // Any accent other than error or warning falls through to green.
    const QColor accent = summary.accent == settings::HealthAccent::error     ? kRed
                          : summary.accent == settings::HealthAccent::warning ? kOrange
                                                                              : kGreen;
    auto* card = settingsPanel(parent, QStringLiteral("settings-dashboard-health"), 18, 16);
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    layout->setSpacing(14);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    // The symbol depends on whether anything is pending and the colour on the accent, so the two
    // are decided separately.
    top->addWidget(reportIconSquare(summary.pending.isEmpty() ? MaterialIcon::checkCircle : MaterialIcon::errorOutline, accent,
                                    44, 24, 0.12, card, 12));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = plainLabel(summary.title, 15, 800, kInk, card);
    title->setObjectName(QStringLiteral("settings-health-title"));
    texts->addWidget(title);
    auto* subtitle = plainLabel(summary.subtitle, 12, 400, kMuted, card);
    subtitle->setObjectName(QStringLiteral("settings-health-subtitle"));
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    top->addLayout(texts, 1);
    auto* refresh = new QToolButton(card);
    refresh->setObjectName(QStringLiteral("settings-health-refresh"));
    refresh->setProperty(variant::property, variant::icon);
    refresh->setIcon(makeIcon(MaterialIcon::refresh, kMuted, 20));
    refresh->setIconSize(QSize(20, 20));
    refresh->setToolTip(m_l10n.settingsDashboardRefreshCheck());
    refresh->setCursor(Qt::PointingHandCursor);
    // The handler holds its own copy of the callback, which may be empty.
    connect(refresh, &QToolButton::clicked, this, [refreshAction = m_in.refresh] {
        if (refreshAction)
            refreshAction();
    });
    top->addWidget(refresh, 0, Qt::AlignTop);
    layout->addLayout(top);

    if (!summary.pending.isEmpty()) {
        m_health = new SettingsGrid(&DesktopConfigDashboard::healthColumnsFor, 12, card);
        m_health->setObjectName(QStringLiteral("settings-health-actions"));
        // At most three cards, in the order the summary gives: five pending checks show the first
        // three, two show both. The explicit int is needed because the list's size has a wider
        // type.
        const int shown = std::min<int>(3, static_cast<int>(summary.pending.size()));
        for (int i = 0; i < shown; ++i) {
            const auto& result = summary.pending.at(i);
            const QColor color = result.status == DiagnosticStatus::error ? kRed : kOrange;
            const QString group = result.check.section.trimmed();
            // Stays empty when the check names no section. The same emptiness later leaves out the
            // chevron, so a card without a destination doesn't look as if it leads somewhere.
            std::function<void()> tap;
            if (!group.isEmpty()) {
                auto openSection = m_in.openSection;
                const auto target = result.check.actionKey;
                tap = [openSection, group, target] {
                    if (openSection)
                        openSection(group, target);
                };
            }
            // A copy is faded to 6 percent for the background, since the full colour is still
            // needed for the icon, border and chevron.
            QColor tint = color;
            tint.setAlphaF(0.06);
            const QColor border = QColor::fromRgb(color.red(), color.green(), color.blue()).lighter(160);
            auto* action = dashCard(QStringLiteral("settings-health-action-") + result.check.id, tap, m_health, tint, border);
            action->setMinimumHeight(64);
            auto* row = new QHBoxLayout(action);
            row->setContentsMargins(12, 10, 12, 10);
            row->setSpacing(10);
            row->addWidget(new IconLabel(MaterialIcon::warning, 20, color, action), 0, Qt::AlignTop);
            auto* text = plainLabel(result.summary, 12, 600, kInk, action);
            text->setWordWrap(true);
            // Leaves room for two wrapped lines plus 2 pixels: a line spacing of 16 gives 34.
            // Longer summaries are cut off there.
            text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
            row->addWidget(text, 1);
            if (tap) {
                auto* chevron = new IconLabel(MaterialIcon::chevronRight, 18, color, action);
                chevron->setObjectName(QStringLiteral("settings-health-chevron"));
                row->addWidget(chevron);
            }
            m_health->addItem(action);
        }
        layout->addWidget(m_health);
    }
    return card;
}

QWidget* DesktopConfigDashboard::buildGrid(QWidget* parent)
{
    // The columns follow the width of the whole dashboard, not of the grid inside its margins.
    QPointer<DesktopConfigDashboard> self(this);
    // A dashboard 880 wide gets two columns although its margins leave the grid at most 824, which
    // would mean one by the same limits. If the dashboard is already gone, width 0 yields one
    // column instead of a dangling access.
    m_grid = new SettingsGrid([self](int) { return gridColumnsFor(self ? self->width() : 0); }, 12, parent);
    m_grid->setObjectName(QStringLiteral("settings-grid"));
    for (const auto& destination : m_in.destinations) {
        auto open = m_in.openDestination;
        // The destination is captured by value because the loop variable is only a reference into
        // m_in.
        auto* card = dashCard(QStringLiteral("settings-") + destination.id, [open, destination] {
            if (open)
                open(destination);
        }, m_grid);
        // A fixed height keeps the cards equal whatever the subtitle length; the stretch further
        // down pushes title and subtitle to the bottom edge.
        card->setFixedHeight(126);
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->setSpacing(6);
        auto* top = new QHBoxLayout();
        top->addWidget(reportIconSquare(destination.icon, destination.color, 38, 22, 0.12, card, 10));
        top->addStretch(1);
        top->addWidget(new IconLabel(MaterialIcon::arrowForward, 18, destination.color, card));
        layout->addLayout(top);
        layout->addStretch(1);
        auto* title = plainLabel(destination.title, 14, 800, kInk, card);
        layout->addWidget(title);
        auto* subtitle = plainLabel(destination.subtitle, 11, 400, kMuted, card);
        subtitle->setWordWrap(true);
        subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
        layout->addWidget(subtitle);
        m_grid->addItem(card);
    }
    return m_grid;
}

QWidget* DesktopConfigDashboard::buildTechnical(QWidget* parent)
{
    auto* card = settingsPanel(parent, QStringLiteral("settings-dashboard-technical"), 18, 16);
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    layout->setSpacing(12);
    layout->addWidget(plainLabel(m_l10n.settingsDashboardTechnicalInfo(), 14, 800, kInk, card));
    auto* flow = new FlowLayout(nullptr, 16);
    layout->addLayout(flow);
    // Takes two forms of the value: shown goes on the label, full goes to the clipboard. An empty
    // full means there is nothing to copy, and the button is left out.
    auto value = [&](const QString& name, const QString& label, const QString& shown, const QString& full) {
        auto* box = new QWidget(card);
        box->setObjectName(name);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        texts->addWidget(plainLabel(label, 11, 600, kMuted, box));
        auto* text = plainLabel(shown, 13, 700, kInk, box);
        text->setObjectName(name + QStringLiteral("-value"));
        texts->addWidget(text);
        row->addLayout(texts);
        if (!full.isEmpty()) {
            auto* copy = new QToolButton(box);
            copy->setObjectName(name + QStringLiteral("-copy"));
            copy->setProperty(variant::property, variant::icon);
            copy->setIcon(makeIcon(MaterialIcon::contentCopy, kMuted, 16));
            copy->setIconSize(QSize(16, 16));
            copy->setToolTip(m_l10n.copy());
            copy->setCursor(Qt::PointingHandCursor);
            // Captures the full text by value because the parameter is gone by the time of the
            // click. With this as the connection's context, the handler can't run after the
            // dashboard is destroyed.
            connect(copy, &QToolButton::clicked, this, [this, full] {
                QApplication::clipboard()->setText(full);
                showSnackbar(this, SnackbarRequest(m_l10n.settingsDashboardIdCopied(), std::nullopt, {}, 4000));
            });
            row->addWidget(copy, 0, Qt::AlignVCenter);
        }
        flow->addWidget(box);
    };
    // The store name passes no full text and so gets no copy button.
    value(QStringLiteral("settings-tech-store"), m_l10n.settingsDashboardLinkedStore(), shownStoreName(m_l10n, m_in.storeName), {});
    // The trimmed id is what gets copied, so stray spaces around the stored value never reach the
    // clipboard.
    const auto storeId = trimmedOrEmpty(m_in.storeId);
    if (!storeId.isEmpty())
        value(QStringLiteral("settings-tech-store-id"), m_l10n.settingsDashboardStoreRefLabel(), settings::shortDesktopId(storeId),
              storeId);
    // Handled like the store id: a blank value drops the whole item, label included.
    const auto installId = trimmedOrEmpty(m_in.installationId);
    if (!installId.isEmpty())
        value(QStringLiteral("settings-tech-install-id"), m_l10n.settingsDashboardComputerId(),
              settings::shortDesktopId(installId), installId);
    return card;
}

} // namespace mesavo::ui
