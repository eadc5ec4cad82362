/*
 * Builds the settings hub and decides where a chosen setting appears. An id becomes a destination
 * (texts, icon, colour and a builder that makes its widget when shown), and openDestination then
 * either embeds it under a back bar in the desktop layout or pushes it as a page in the list
 * layout. The hub's own content is replaced whole by rebuild, which reads the selected
 * destination, the current diagnostics run and the stagger progress. State changes reach rebuild
 * through a queued call, while diagnostics run as a detached coroutine whose result is dropped if
 * a newer run has started. Callbacks handed to child widgets hold the hub through a QPointer,
 * because they can fire after it has gone.
 */
#include "settings/config_screen.h"

#include "backup/backup_service.h"
#include "kit/animations.h"
#include "kit/brand_mark.h"
#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "l10n/app_localizations.h"
#include "reports/common/report_widgets.h"
#include "settings/desktop_config_dashboard.h"
#include "settings/sections/admin_section.h"
#include "settings/sections/company_section.h"
#include "settings/sections/courier_screens.h"
#include "settings/sections/service_fee_config_screen.h"
#include "settings/sections/system_config_section.h"
#include "settings/settings_destinations.h"
#include "settings/settings_grid.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

namespace mesavo::ui {

namespace config_hub {

const QColor kHubInk{0x2B, 0x23, 0x20};
const QColor kHubMuted{0x73, 0x73, 0x73};
// Distance in pixels that a card travels upwards while it appears. It also remains as the gap
// below a settled card, since the list itself has no spacing.
constexpr int kStaggerShift = 18;

// The list's background with the product's mark drawn faintly in its middle.
class WatermarkedBody : public QWidget {
public:
    WatermarkedBody(double opacity, QWidget* parent) : QWidget(parent), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), theme::pageBackground);
        // The mark takes 60% of the shorter side, in whole pixels: a body of 800 by 500 gives a
        // side of 300, drawn at (250, 100).
        const int side = std::min(width(), height()) * 6 / 10;
        // Below 16 pixels nothing is drawn on top of the background; this also keeps a zero-sized
        // pixmap from being requested while the widget has no size yet.
        if (side < 16)
            return;
        // Set after fillRect, so the background stays opaque and the opacity touches the mark
        // alone.
        painter.setOpacity(m_opacity);
        painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side), BrandMark::pixmap(side));
    }

private:
    double m_opacity;
};

QLabel* hubLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent)
{
    auto* label = reportLabel(text, size, weight, color, parent);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A destination as one row: the icon on its tinted square, the title, the subtitle and a chevron.
SettingsClickable* destinationRow(const SettingsDestination& destination, std::function<void()> tap, bool card, QWidget* parent)
{
    auto* row = new SettingsClickable(std::move(tap), parent);
    // The name must be set before the style sheets below, which read it back for their selector.
    // Selecting by name also keeps the border and the hover rule off child frames, as QLabel is a
    // QFrame too.
    row->setObjectName(QStringLiteral("settings-") + destination.id);
    row->setAttribute(Qt::WA_StyledBackground, true);
    if (card)
        row->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E9E1DC; border-radius: 16px; }"
                                          "QFrame#%1:hover { border-color: #D8C2B8; }")
                               .arg(row->objectName()));
    else
        row->setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border: none; }"
                                          "QFrame#%1:hover { background: #FBF8F6; }")
                               .arg(row->objectName()));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(reportIconSquare(destination.icon, destination.color, 42, 22, 0.12, row, 12));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(hubLabel(destination.title, 14, 700, kHubInk, row));
    auto* subtitle = hubLabel(destination.subtitle, 12, 400, kHubMuted, row);
    subtitle->setWordWrap(true);
    // Leaves room for two lines plus 2 pixels, so a long subtitle cannot stretch its row: a line
    // spacing of 15 gives at most 32 pixels, and what does not fit is cut off.
    subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    layout->addWidget(new IconLabel(MaterialIcon::chevronRight, 20, kHubMuted, row));
    return row;
}

// Heads a pushed page, where the back bar of the embedded view is absent. The subtitle wraps
// without the height limit used in destinationRow.
QWidget* sectionHeaderCard(const SettingsDestination& destination, QWidget* parent)
{
    auto* card = new Card(parent, 16);
    card->setObjectName(QStringLiteral("settings-section-header"));
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(reportIconSquare(destination.icon, destination.color, 44, 24, 0.12, card, 12));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(hubLabel(destination.title, 16, 800, kHubInk, card));
    auto* subtitle = hubLabel(destination.subtitle, 12, 400, kHubMuted, card);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    card->contentLayout()->addLayout(row);
    return card;
}

// The shift and opacity of the staggered card at index for the animation's progress t.
double staggerValue(int index, double t)
{
    // Each index starts 0.08 later than the one before and runs for 0.32 of the progress: index 1
    // covers 0.08 to 0.40. From index 9 on, cards share the span 0.72 to 1.0, so even a long list
    // has settled when t reaches 1. The span is therefore at least 0.28 long and the division
    // below cannot be by zero.
    const double begin = std::clamp(0.08 * index, 0.0, 0.72);
    const double end = std::clamp(begin + 0.32, begin, 1.0);
    if (t <= begin)
        return 0.0;
    if (t >= end)
        return 1.0;
    // The progress within the card's own span is eased out: index 1 at t = 0.24 is halfway
    // through, and OutCubic turns 0.5 into 0.875.
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress((t - begin) / (end - begin));
}

// Puts a wrapper into the state for v, from 0 (shifted down and transparent) to 1 (settled). The
// wrapper must already have a layout, whose margins do the shifting.
void applyStagger(QWidget* wrapper, double v)
{
    const int shift = static_cast<int>(std::lround((1.0 - v) * kStaggerShift));
    // Top and bottom margins add up to kStaggerShift at every step, so the wrapper keeps its
    // height and the cards below do not jump. For v = 0.875 the shift is 2.25, rounded to 2, which
    // gives margins of 2 and 16.
    wrapper->layout()->setContentsMargins(0, shift, 0, kStaggerShift - shift);
    // A settled card needs no effect. Passing nullptr makes Qt delete the installed one, and the
    // card is painted directly again instead of through an offscreen pixmap.
    if (v >= 1.0) {
        wrapper->setGraphicsEffect(nullptr);
        return;
    }
    // The effect from the previous animation step is reused; a new one is made just for a wrapper
    // that has none yet.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(wrapper->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(wrapper);
        wrapper->setGraphicsEffect(effect);
    }
    effect->setOpacity(v);
}

} // namespace config_hub

using namespace config_hub;

// The scope is kept by reference, so it must outlive the hub. The order below matters: the backup
// reader and the root layout have to exist before the first rebuild, and the animation starts once
// there are wrappers to move.
ConfigScreen::ConfigScreen(const DesktopScope& scope, ConfigScreenOptions options, QWidget* parent, ConfigScreenDeps deps)
    : QWidget(parent), m_scope(scope), m_options(std::move(options)), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("settings-hub"));
    // Filled in here so that buildDashboard can call it without a check.
    if (!m_deps.lastBackupTime)
        m_deps.lastBackupTime = [] { return backup::BackupService::instance().getLastBackupTime(); };
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    // The entrance animation belongs to the list layout; on the desktop m_stagger stays null and
    // the progress keeps its default of 1.0.
    if (!m_options.desktopMode) {
        m_stagger = new QVariantAnimation(this);
        m_stagger->setStartValue(0.0);
        m_stagger->setEndValue(1.0);
        m_stagger->setDuration(700);
        // With animations off the progress starts at its end value, so the first list is built
        // with its cards already in place.
        m_staggerProgress = animations::enabled() ? 0.0 : 1.0;
        connect(m_stagger, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // The progress is remembered besides being applied, so a list rebuilt halfway through
            // the animation continues from the same point instead of starting over.
            m_staggerProgress = value.toDouble();
            for (auto* wrapper : std::as_const(m_staggered))
                applyStagger(wrapper, staggerValue(wrapper->property("staggerIndex").toInt(), m_staggerProgress));
        });
    }

    // The listener merely queues a rebuild, so a burst of notifications costs one, and the content
    // is not replaced in the middle of the state's notification.
    m_listener = m_scope.state.addListener([self = QPointer<ConfigScreen>(this)] {
        if (self)
            self->scheduleRebuild();
    });
    // Started before the first rebuild, so the first content is built from a run that is under way
    // rather than from the default one.
    if (m_options.showDiagnostics) {
        runDiagnostics();
        // The pending items follow the waiters' host, which other pages start and stop.
        if (auto lan = m_scope.services.lanHost)
            connect(&lan->events(), &LanHostEvents::statusChanged, this, &ConfigScreen::refreshDiagnostics);
    }
    rebuild();
    if (m_stagger && animations::enabled())
        m_stagger->start();
    openInitialTarget();
}

ConfigScreen::~ConfigScreen()
{
    // The state is not owned by the hub, so the registration has to be taken back here; this needs
    // the scope's state to be still alive.
    m_scope.state.removeListener(m_listener);
}

SettingsSectionContext ConfigScreen::sectionContext(bool desktop) const
{
    // The cast is needed because QPointer is wanted on a mutable hub while this method is const;
    // nothing is changed here, the callback opens a destination later. It looks the destination up
    // by id at that moment, so its texts come from the catalogue as it is then.
    QPointer<ConfigScreen> self(const_cast<ConfigScreen*>(this));
    return SettingsSectionContext{m_scope, desktop, [self](const QString& id) {
                                      if (self)
                                          self->openDestination(self->destinationById(id));
                                  }};
}

// Makes a destination whose content is itself a menu of further destinations. The builder captures
// the items by value, so it can run long after this call and more than once, for instance each
// time the group is embedded again.
SettingsDestination ConfigScreen::groupMenu(const QString& id, const QString& title, const QString& subtitle, MaterialIcon icon,
                                            QList<SettingsDestination> items) const
{
    SettingsDestination menu{id, title, subtitle, icon, QColor::fromRgba(settings::groupColorFor(id)), {}};
    QPointer<ConfigScreen> self(const_cast<ConfigScreen*>(this));
    const bool desktop = m_options.desktopMode;
    menu.builder = [self, items, desktop](QWidget* parent) -> QWidget* {
        auto* card = new Card(parent, 0);
        card->setObjectName(QStringLiteral("settings-menu"));
        auto* layout = card->contentLayout();
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(0);
        for (int i = 0; i < items.size(); ++i) {
            // Dividers go between rows and not around them: six items get five, and a single item
            // gets none.
            if (i > 0)
                layout->addWidget(makeDivider(card));
            const auto item = items.at(i);
            layout->addWidget(destinationRow(item, [self, item, desktop] {
                if (!self)
                    return;
                // The embedded view has no page stack, so on the desktop the item replaces the
                // menu. Going through openDestination also lets the support entry reach the
                // shell's own page.
                if (desktop)
                    self->openDestination(item);
                else
                    self->pushDestinationPage(item);
            }, false, card));
        }
        return card;
    };
    return menu;
}

// The entries are made anew on each call, in the order the menu shows them, with texts from the
// current catalogue and the group's colour. destinationById searches this same list, so an id here
// is also an address and must stay unique across the lists it searches.
QList<SettingsDestination> ConfigScreen::operationsDestinations() const
{
    const auto& t = m_scope.l10n;
    const QColor color = QColor::fromRgba(settings::groupColorFor(settings::kOperationsGroup));
    const auto context = sectionContext(m_options.desktopMode);
    QPointer<ConfigScreen> self(const_cast<ConfigScreen*>(this));
    const bool desktop = m_options.desktopMode;
    QList<SettingsDestination> list;
    list.append({QStringLiteral("online_menu"), QStringLiteral("Duvozeda Roravov"),
                 t.settingsOnlineMenuSubtitle(), MaterialIcon::publicGlobe, color,
                 [context](QWidget* parent) { return makeOnlineMenuSection(context, parent); }});
    list.append({QStringLiteral("stock"), t.settingsStockTitle(), t.configStockSubtitle(), MaterialIcon::inventory, color,
                 [context](QWidget* parent) { return makeStockSection(context, parent); }});
    list.append({QStringLiteral("garcom_mode"), t.waiterMode(), t.waiterModePaymentsEnabledDescription(), MaterialIcon::personPin,
                 color, [context](QWidget* parent) { return makeGarcomModeSection(context, parent); }});
    list.append({QStringLiteral("admin"), t.uiOperacoes(), t.configOperationsSubtitle(), MaterialIcon::tune, color,
                 [context, self, desktop](QWidget* parent) -> QWidget* {
                     AdminSection::Openers openers;
                     // The openers are set just for the desktop layout, where they lead back into
                     // the hub; in the list layout they stay empty. Each lambda checks self again
                     // because it runs on a later click, when the hub may be gone.
                     if (desktop && self) {
                         openers.couriers = [self] {
                             if (self)
                                 self->openDestination(self->destinationById(QStringLiteral("delivery_couriers")));
                         };
                         openers.serviceFee = [self] {
                             if (self)
                                 self->openDestination(self->destinationById(QStringLiteral("service_fee")));
                         };
                     }
                     return new AdminSection(context, std::move(openers), parent);
                 }});
    list.append({QStringLiteral("printer"), t.settingsPrinterTitle(), t.configPrinterSubtitle(), MaterialIcon::print, color,
                 [context](QWidget* parent) { return makePrinterSection(context, parent); }});
    list.append({QStringLiteral("production_sectors"), t.productionSectorsTitle(), t.productionSectorsSubtitle(),
                 MaterialIcon::accountTree, color,
                 [context](QWidget* parent) { return makeProductionSectorsSection(context, parent); }});
    return list;
}

QList<SettingsDestination> ConfigScreen::backupSupportDestinations() const
{
    const auto& t = m_scope.l10n;
    const QColor color = QColor::fromRgba(settings::groupColorFor(settings::kBackupSupportGroup));
    const auto context = sectionContext(m_options.desktopMode);
    QList<SettingsDestination> list;
    list.append({QStringLiteral("backup"), t.settingsBackupTitle(), t.configBackupSubtitle(), MaterialIcon::cloudUpload, color,
                 [context](QWidget* parent) { return makeBackupSection(context, parent); }});
    list.append({QStringLiteral("support"), t.settingsSupportTitle(), t.configSupportSubtitle(), MaterialIcon::helpCenter, color,
                 [context](QWidget* parent) { return makeSupportSection(context, parent); }});
    return list;
}

// Tries the group ids first, then the entries of the two menu groups, then the destinations that
// no menu here lists, and ends at the system group. The first match wins. Looking up ids inside
// the builders' callbacks, and not while the lists are made, keeps this from recursing into
// itself.
SettingsDestination ConfigScreen::destinationById(const QString& id) const
{
    const auto& t = m_scope.l10n;
    const auto context = sectionContext(m_options.desktopMode);
    const QColor color = QColor::fromRgba(settings::groupColorFor(id));
    if (id == settings::kLocalNetworkGroup)
        return {id, t.configTeamTitle(), t.configTeamSubtitle(), MaterialIcon::group, color,
                [context](QWidget* parent) { return makeLocalNetworkSection(context, parent); }};
    if (id == settings::kBusinessGroup)
        return {id, t.configCategoryBusiness(), t.configBusinessSubtitle(), MaterialIcon::storefront, color,
                [context](QWidget* parent) { return new CompanySection(context.scope, context.desktopMode, parent); }};
    if (id == settings::kOperationsGroup)
        return groupMenu(id, t.uiOperacoes(), t.configOperationsSubtitle(), MaterialIcon::tune, operationsDestinations());
    if (id == settings::kBackupSupportGroup)
        return groupMenu(id, t.configBackupSupportTitle(), t.configBackupSupportSubtitle(), MaterialIcon::cloudDone,
                         backupSupportDestinations());
    // A match from these two lists carries its group's colour, not the colour computed from the id
    // above.
    for (const auto& d : operationsDestinations())
        if (d.id == id)
            return d;
    for (const auto& d : backupSupportDestinations())
        if (d.id == id)
            return d;
    if (id == QStringLiteral("company_profile"))
        return {id, t.settingsCompanyAccount(), t.settingsCompanyAccountSubtitle(),
                MaterialIcon::businessCenter, color, [context](QWidget* parent) { return makeCompanyProfileSection(context, parent); }};
    if (id == QStringLiteral("service_fee"))
        return {id, t.uiTaxaServico(), t.uiConfigurarTaxaGlobalOuTipoPedido(), MaterialIcon::roomService, color,
                [context](QWidget* parent) { return new ServiceFeeConfigScreen(context.scope, true, parent); }};
    if (id == QStringLiteral("delivery_couriers"))
        return {id, t.deliveryCouriersTitle(), t.deliveryCouriersSubtitle(), MaterialIcon::deliveryDining, color,
                [context](QWidget* parent) { return new DeliveryCouriersScreen(context.scope, true, parent); }};
    // The system group, also for any id that names nothing.
    return {settings::kSystemGroup, t.uiSistema(), t.configSystemSubtitle(), MaterialIcon::settings,
            QColor::fromRgba(settings::groupColorFor(settings::kSystemGroup)),
            [context](QWidget* parent) { return new SystemConfigSection(context, parent); }};
}

// An address is resolved in two steps: the group and optional sub-target become one destination
// id, then that id is looked up. An id unknown to the lookup ends at the system group, so the
// result can be opened in either case.
SettingsDestination ConfigScreen::destinationFor(const QString& groupId, const std::optional<QString>& subTarget) const
{
    return destinationById(settings::resolveDestination(groupId, subTarget));
}

QList<SettingsDestination> ConfigScreen::mainDestinations() const
{
    // The shorter choice of groups depends on both conditions: the desktop dashboard asks for the
    // regular groups even while the mode is garcom.
    const bool waiterList = !m_options.desktopMode && m_scope.state.modeManager().mode() == AppMode::garcom;
    QList<SettingsDestination> list;
    for (const auto& id : settings::mainGroupIds(waiterList))
        list.append(destinationById(id));
    return list;
}

void ConfigScreen::openSection(const QString& groupId, const std::optional<QString>& subTarget)
{
    openDestination(destinationFor(groupId, subTarget));
}

void ConfigScreen::openDestination(const SettingsDestination& destination)
{
    if (m_options.desktopMode) {
        // Returns without touching m_selected, so the dashboard or section on screen stays as it
        // was. Without the callback, support is embedded like other destinations.
        if (destination.id == QStringLiteral("support") && m_options.onOpenSupport) {
            m_options.onOpenSupport();
            return;
        }
        // The selection must be stored before rebuild, which reads it to choose between the
        // dashboard and the embedded view.
        m_selected = destination;
        rebuild();
        return;
    }
    pushDestinationPage(destination);
}

void ConfigScreen::showDashboard()
{
    // Already on the dashboard there is nothing to leave, and a rebuild would just replace it with
    // the same content.
    if (!m_selected)
        return;
    m_selected.reset();
    rebuild();
}

// Shows a destination above the hub without recording it in m_selected, so the list beneath keeps
// being rebuilt on state changes while the pushed page is left alone.
void ConfigScreen::pushDestinationPage(const SettingsDestination& destination)
{
    auto* page = new WatermarkedBody(0.025, nullptr);
    page->setObjectName(QStringLiteral("settings-page-") + destination.id);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both the scroll area and the widgets inside its viewport must be transparent, or they would
    // cover the watermark painted by the page.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget(scroll);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(16, 16, 16, 24);
    list->setSpacing(12);
    list->addWidget(sectionHeaderCard(destination, body));
    // A destination without a builder still gives a page, with its header card alone.
    if (destination.builder)
        list->addWidget(destination.builder(body));
    list->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    auto task = pushPage(this, destination.title, page);
    // Nothing here waits for the page to close, so the task is handed over instead of being
    // awaited.
    startDetached(std::move(task), "settings page");
}

// Merges notifications: three that arrive before control returns to the event loop lead to one
// rebuild. The queued call has the hub as its context, so Qt drops it if the hub is destroyed
// first.
void ConfigScreen::scheduleRebuild()
{
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before rebuild, so that a notification arriving during it queues another one
            // instead of being lost.
            m_queued = false;
            // An embedded section follows the state itself; only the dashboard and the list are made again.
            if (!m_selected)
                rebuild();
        },
        Qt::QueuedConnection);
}

// Replaces the whole content with one made from the current state. It does not look at m_queued or
// at whether a section is open, so callers that must not disturb an embedded section check
// m_selected themselves.
void ConfigScreen::rebuild()
{
    if (m_content) {
        // The old content may be the sender of the click that led here.
        m_content->hide();
        m_root->removeWidget(m_content);
        m_content->deleteLater();
    }
    // These pointers refer into the old content, which is about to be deleted. If the wrappers
    // stayed listed, the next animation step would write to destroyed widgets. Clearing has to
    // come before buildList, which fills the list again.
    m_dashboard = nullptr;
    m_staggered.clear();
    if (m_options.desktopMode)
        m_content = m_selected ? buildEmbedded(*m_selected) : buildDashboard();
    else
        m_content = buildList();
    m_root->addWidget(m_content);
    m_content->show();
}

// Collects the inputs as they are at this moment. A later diagnostics result, rename or backup
// time reaches the dashboard when rebuild makes a new one.
QWidget* ConfigScreen::buildDashboard()
{
    DesktopConfigDashboardInputs in;
    in.destinations = mainDestinations();
    in.diagnostics = m_run;
    QPointer<ConfigScreen> self(this);
    in.refresh = [self] {
        if (self)
            self->refreshDiagnostics();
    };
    in.openDestination = [self](const SettingsDestination& d) {
        if (self)
            self->openDestination(d);
    };
    in.openSection = [self](const QString& group, const std::optional<QString>& target) {
        if (self)
            self->openSection(group, target);
    };
    // The callback is optional, and calling an empty std::function would throw.
    if (m_options.storeName)
        in.storeName = m_options.storeName();
    in.storeId = m_options.storeId;
    in.installationId = m_options.installationId;
    in.lastBackup = m_deps.lastBackupTime();
    in.lanHost = m_scope.services.lanHost;
    m_dashboard = new DesktopConfigDashboard(m_scope.l10n, std::move(in), this);
    return m_dashboard;
}

// Puts the bar outside the scroll area, so the way back stays visible however far the section is
// scrolled.
QWidget* ConfigScreen::buildEmbedded(const SettingsDestination& destination)
{
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("settings-embedded"));
    frame->setProperty("destinationId", destination.id);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(QStringLiteral("QWidget#settings-embedded { background: #F7F3F0; }"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QFrame(frame);
    bar->setObjectName(QStringLiteral("settings-embedded-bar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("QFrame#settings-embedded-bar { background: white; border-bottom: 1px solid #E9E1DC; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 20, 10);
    row->setSpacing(12);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("settings-back"));
    back->setProperty(variant::property, variant::icon);
    back->setIcon(makeIcon(MaterialIcon::arrowBack, kHubInk, 22));
    back->setIconSize(QSize(22, 22));
    back->setToolTip(m_scope.l10n.settingsBackToSettings());
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &ConfigScreen::showDashboard);
    row->addWidget(back);
    row->addWidget(reportIconSquare(destination.icon, destination.color, 40, 22, 0.12, bar, 11));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* title = hubLabel(destination.title, 16, 800, kHubInk, bar);
    title->setObjectName(QStringLiteral("settings-embedded-title"));
    texts->addWidget(title);
    // Elided to one line instead of wrapped, which keeps the bar's height the same whatever the
    // length of the subtitle.
    auto* subtitle = new ElidedLabel(destination.subtitle, bar);
    styleReportText(subtitle, 12, 400, kHubMuted);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    column->addWidget(bar);

    auto* scroll = new QScrollArea(frame);
    scroll->setObjectName(QStringLiteral("settings-embedded-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("settings-embedded-body"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    body->setStyleSheet(QStringLiteral("QWidget#settings-embedded-body { background: #F7F3F0; }"));
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(28, 22, 28, 28);
    list->setSpacing(0);
    // The builder gets the scroll body as parent, so the section is destroyed along with this
    // frame. It must return a widget, as the result is used without a null check.
    if (destination.builder) {
        auto* content = destination.builder(body);
        content->setProperty("settingsContent", true);
        list->addWidget(content);
    }
    // Takes up the spare height, so a short section stays at the top instead of being spread over
    // the viewport.
    list->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return frame;
}

QWidget* ConfigScreen::buildList()
{
    auto* page = new WatermarkedBody(0.03, this);
    page->setObjectName(QStringLiteral("settings-list"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    // In the garcom mode the list gets its own title bar and leaves out the company row and the
    // diagnostics card.
    const bool waiter = m_scope.state.modeManager().mode() == AppMode::garcom;
    if (waiter) {
        auto* bar = new QFrame(page);
        bar->setObjectName(QStringLiteral("settings-list-bar"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(10);
        row->addWidget(new BrandMark(28, bar));
        row->addWidget(hubLabel(m_scope.l10n.settings(), 18, 800, kHubInk, bar), 1);
        outer->addWidget(bar);
    }
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget(scroll);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(16, 4, 16, 24);
    list->setSpacing(0);
    // The shift and the opacity are applied to a wrapper, so the card's own margins stay
    // untouched. The index is stored as a property because the animation callback sees the
    // wrappers alone and has to find each one's time span again.
    auto staggered = [&](QWidget* card, int index) {
        auto* wrapper = new QWidget(body);
        wrapper->setProperty("staggerIndex", index);
        auto* layout = new QVBoxLayout(wrapper);
        layout->setContentsMargins(0, 0, 0, 0);
        card->setParent(wrapper);
        layout->addWidget(card);
        // Applied at once with the remembered progress: a list rebuilt after the animation has
        // ended appears settled and does not play its entrance again.
        applyStagger(wrapper, staggerValue(index, m_staggerProgress));
        m_staggered.append(wrapper);
        list->addWidget(wrapper);
    };
    QPointer<ConfigScreen> self(this);
    if (!waiter) {
        const auto company = destinationById(QStringLiteral("company_profile"));
        staggered(destinationRow(company, [self, company] {
            if (self)
                self->openDestination(company);
        }, true, body), 1);
        if (m_options.showDiagnostics) {
            auto openSection = [self](QString group, std::optional<QString> target) {
                if (self)
                    self->openSection(group, target);
            };
            auto refresh = [self] {
                if (self)
                    self->refreshDiagnostics();
            };
            // The run is passed as it stands now; when it finishes, awaitDiagnostics rebuilds the
            // list and with it this card.
            staggered(makeDiagnosticsSummaryCard(sectionContext(false), m_run, refresh, openSection, body), 2);
        }
    }
    const auto destinations = mainDestinations();
    for (int p = 0; p < destinations.size(); ++p) {
        const auto destination = destinations.at(p);
        // Indexes 1 and 2 belong to the company row and the diagnostics card, so the groups start
        // at 3: the first one begins at 0.24 of the 700 ms, after 168 ms. Without those rows the
        // first group has index 0 and starts at once. Index 2 stays unused when diagnostics are
        // not shown.
        staggered(destinationRow(destination, [self, destination] {
            if (self)
                self->openDestination(destination);
        }, true, body), waiter ? p : p + 3);
    }
    list->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return page;
}

void ConfigScreen::refreshDiagnostics()
{
    if (!m_options.showDiagnostics)
        return;
    // The new run resets m_run, and the rebuild below then shows that reset state. With a section
    // embedded the run still starts, but the section is left in place.
    runDiagnostics();
    if (!m_selected)
        rebuild();
}

// Starts a run without cancelling an earlier one; raising the generation is what makes the earlier
// result obsolete. m_runs is a plain count for diagnosticsRuns and plays no part in that check.
void ConfigScreen::runDiagnostics()
{
    ++m_runs;
    const auto generation = ++m_runGeneration;
    // Reset before the coroutine is called: a QCoro task starts running immediately, so if the
    // checks finished without suspending, a reset afterwards would wipe out their result.
    m_run.phase = SettingsDiagnosticsRun::Phase::pending;
    m_run.results.clear();
    auto task = awaitDiagnostics(generation);
    startDetached(std::move(task), "settings diagnostics");
}

QCoro::Task<> ConfigScreen::awaitDiagnostics(quint64 generation)
{
    // The hub can be destroyed while the checks are awaited, so after the suspension its members
    // are reached through this pointer and not through this.
    QPointer<ConfigScreen> self(this);
    AppState* state = &m_scope.state;
    // Results are gathered in a local in the coroutine frame, which exists independently of the
    // hub. m_run is replaced in one step once the run is known to be current.
    SettingsDiagnosticsRun finished;
    try {
        auto task = state->diagnosticsManager().runAllChecks();
        finished.results = co_await std::move(task);
        finished.phase = SettingsDiagnosticsRun::Phase::finished;
    } catch (const std::exception& error) {
        qWarning().noquote() << "settings diagnostics:" << error.what();
        // A failed run still goes on to the code below, so the display leaves the pending phase
        // instead of waiting for results that will not come.
        finished.phase = SettingsDiagnosticsRun::Phase::failed;
    }
    // Self is tested first, as the generation can be read just from a living hub. If run 1 is
    // still going when a refresh starts run 2, run 1 returns with generation 1 against 2 and is
    // dropped, whichever of them finishes first.
    if (!self || generation != self->m_runGeneration)
        co_return;
    self->m_run = finished;
    Q_EMIT self->diagnosticsChanged();
    if (!self->m_selected)
        self->rebuild();
}

void ConfigScreen::openInitialTarget()
{
    if (m_initialTargetOpened || !m_options.initialSectionId)
        return;
    // Set when the opening is scheduled, not when it happens, so a second call cannot schedule it
    // twice. The lambda may read the optional section id later without a check because m_options
    // is const.
    m_initialTargetOpened = true;
    // After the first frame, and only while the hub is still there.
    QTimer::singleShot(0, this, [this] { openSection(*m_options.initialSectionId, m_options.initialTargetId); });
}

ConfigScreen* makeSettingsHubPage(const DesktopScope& scope, const QString& sectionId, const std::optional<QString>& targetId,
                                  QWidget* parent)
{
    ConfigScreenOptions options;
    options.initialSectionId = sectionId;
    options.initialTargetId = targetId;
    return new ConfigScreen(scope, std::move(options), parent);
}

// The id and target are taken by value, which copies them into the coroutine frame. The hub keeps
// a reference to scope, so scope must live as long as the pushed page.
QCoro::Task<> openSettingsHub(QWidget* from, const DesktopScope& scope, QString sectionId, std::optional<QString> targetId)
{
    // Made without a parent, since pushPage is what places it over the work area.
    auto* hub = makeSettingsHubPage(scope, sectionId, targetId, nullptr);
    auto task = pushPage(from, scope.l10n.settings(), hub);
    co_await std::move(task);
}

} // namespace mesavo::ui
