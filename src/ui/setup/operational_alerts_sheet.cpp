/*
 * Builds the body of a dialog that lists operational alerts, with three counter tiles on top and
 * below them either the grouped alert rows or a centred placeholder. show() creates the sheet,
 * hands it and its separate footer to a DesktopCustomerDialog and ties the sheet's closeRequested
 * signal to the dialog's reject(). The summary and the callbacks are moved in at construction, and
 * the widgets are built once from them, so the sheet is a snapshot of its input. Clicks on support
 * rows, device rows and the +1 buttons go through act(), which requests the close and then runs
 * the caller's callback.
 */
#include "setup/operational_alerts_sheet.h"

#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "settings/settings_grid.h"
#include "setup/diagnostic_status_style.h"
#include "setup/operational_alert_rows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace alertsheet {

// The first three colours tint the counter tiles; metric() derives the tile's background and
// border from the same colour, so changing one value here recolours the whole tile.
inline const QColor pendingColor{0xB7, 0x6B, 0x08};
inline const QColor supportColor{0x28, 0x68, 0xAC};
inline const QColor stockColor{0xC8, 0x3E, 0x3E};
// Section colours serve the headings and the tinted avatar circles. Support reuses its section
// colour for the avatar icon, while approvals and stock take the darker deviceAvatar and
// productAvatar.
inline const QColor supportSection{0x15, 0x65, 0xC0};
inline const QColor approvalSection{0xFF, 0x98, 0x00};
inline const QColor stockSection{0xFF, 0x52, 0x52};
inline const QColor deviceAvatar{0xF5, 0x7C, 0x00};
inline const QColor productAvatar{0xD5, 0x00, 0x00};
inline const QColor emptyBadge{0xED, 0xF7, 0xF1};
inline const QColor emptyCheck{0x25, 0x85, 0x57};

// The circle comes from a border radius of half the fixed side, 18 for 36, so the two must change
// together. Avatars share one object name, yet each carries its own style sheet, so different
// tints do not clash.
QWidget* avatar(MaterialIcon icon, const QColor& sectionColor, const QColor& iconColor, QWidget* parent)
{
    auto* circle = new QFrame(parent);
    circle->setObjectName(QStringLiteral("alerts-avatar"));
    circle->setFixedSize(36, 36);
    circle->setStyleSheet(QStringLiteral("#alerts-avatar { background: %1; border-radius: 18px; }")
                              .arg(diagnosticsRgba(sectionColor, 0.12)));
    auto* layout = new QHBoxLayout(circle);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconLabel(icon, 18, iconColor, circle), 0, Qt::AlignCenter);
    return circle;
}

} // namespace alertsheet

using namespace alertsheet;

// Both parameters are moved into members before the body runs, so everything below must read
// m_summary and not the emptied summary.
OperationalAlertsSheet::OperationalAlertsSheet(const AppLocalizations& l10n, OperationalAlertsSummary summary,
                                               OperationalAlertActions actions, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_summary(std::move(summary)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("operational-alerts-body"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    auto* metrics = new QHBoxLayout();
    metrics->setSpacing(10);
    // The three tiles share the same stretch factor of 1, so none is favoured when spare width is
    // handed out.
    metrics->addWidget(metric(QStringLiteral("alerts-metric-pending"), l10n.operationalAlertsPending(),
                              int(m_summary.pendingWaiterDevices.size()), pendingColor, MaterialIcon::personAdd), 1);
    metrics->addWidget(metric(QStringLiteral("alerts-metric-support"), l10n.uiSupportAlertsLabel(),
                              int(m_summary.supportTickets.size()), supportColor, MaterialIcon::supportAgent), 1);
    metrics->addWidget(metric(QStringLiteral("alerts-metric-stock"), l10n.releaseNotesCategoryStock(),
                              int(m_summary.stockAlerts.size()), stockColor, MaterialIcon::inventory2), 1);
    layout->addLayout(metrics);
    // The list or the placeholder takes the height left under the tiles through its stretch of 1.
    layout->addWidget(m_summary.hasAlerts() ? buildAlertList() : buildEmptyState(), 1);

    // The footer stays out of this widget's layout and starts without a parent, because show()
    // passes it to the dialog through footer(). Code that builds a sheet directly has to place the
    // footer itself.
    m_footer = new QWidget();
    m_footer->setObjectName(QStringLiteral("alerts-footer"));
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    // The local label is also called total and is already in scope inside its own initializer, so
    // this-> is needed to reach the method.
    auto* total = new QLabel(l10n.operationalAlertsTotal(this->total()), m_footer);
    total->setObjectName(QStringLiteral("alerts-total"));
    total->setTextFormat(Qt::PlainText);
    total->setStyleSheet(QStringLiteral("color: %1;").arg(theme::mutedText.name()));
    footer->addWidget(total);
    footer->addStretch(1);
    auto* close = new QPushButton(l10n.close(), m_footer);
    close->setObjectName(QStringLiteral("alerts-close"));
    close->setProperty(variant::property, variant::outlined);
    close->setMinimumSize(128, 44);
    // The close button shares the signal that act() emits, so closing with or without an action
    // follows one path.
    connect(close, &QPushButton::clicked, this, &OperationalAlertsSheet::closeRequested);
    footer->addWidget(close);
}

// Adds the three lists, so 2 products, 1 device and 3 tickets give 6; this is the figure the
// footer shows.
int OperationalAlertsSheet::total() const
{
    return int(m_summary.stockAlerts.size() + m_summary.pendingWaiterDevices.size() + m_summary.supportTickets.size());
}

// The name serves as object name, as style sheet selector and as prefix for the count label, for
// example alerts-metric-stock-count. It must therefore be a valid selector and unique among the
// tiles. Selecting by name keeps the border off the child labels.
QWidget* OperationalAlertsSheet::metric(const QString& name, const QString& label, int count, const QColor& color,
                                        MaterialIcon icon)
{
    auto* tile = new QFrame(this);
    tile->setObjectName(name);
    tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(name, diagnosticsRgba(color, 0.06), diagnosticsRgba(color, 0.25)));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->addWidget(new IconLabel(icon, 22, color, tile));
    top->addStretch(1);
    auto* value = new QLabel(QString::number(count), tile);
    value->setObjectName(name + QStringLiteral("-count"));
    value->setStyleSheet(QStringLiteral("color: %1; font-size: 26px; font-weight: 700; background: transparent;").arg(color.name()));
    top->addWidget(value);
    column->addLayout(top);
    auto* caption = new ElidedLabel(label, tile);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::onSurface.name()));
    column->addWidget(caption);
    return tile;
}

// Takes the action by value, so the callable lives in this call and does not depend on the row or
// button that started it.
void OperationalAlertsSheet::act(std::function<void()> action)
{
    // The dialog goes first, so the operator never acts on a stale row.
    Q_EMIT closeRequested();
    // Under show(), the connected reject() has already run here, because the signal is delivered
    // directly within one thread. Nothing after the emit touches a member, and an unset action
    // simply leaves the dialog closed.
    if (action)
        action();
}

// Appends support, approvals and stock in that order, leaving out empty groups. The helper lambdas
// below add straight to column, so the order of calls is the order on screen; they capture locals
// by reference and may only run inside this method. Click handlers run later and so capture
// copies.
QWidget* OperationalAlertsSheet::buildAlertList()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("alerts-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("alerts-list-content"));
    content->setStyleSheet(QStringLiteral("#alerts-list-content { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(0);
    // Becomes null when the sheet is destroyed, which lets the click handlers test it before
    // calling act().
    QPointer<OperationalAlertsSheet> self(this);

    auto section = [&](const QString& name, const QString& title, MaterialIcon icon, const QColor& color) {
        auto* head = new QWidget(content);
        head->setObjectName(name);
        auto* row = new QHBoxLayout(head);
        row->setContentsMargins(0, 0, 0, 6);
        row->setSpacing(8);
        row->addWidget(new IconLabel(icon, 20, color, head));
        auto* label = new QLabel(title, head);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 15px;").arg(color.name()));
        row->addWidget(label, 1);
        column->addWidget(head);
    };
    // Builds one row from leading widget, title and subtitle, and trailing widget. The name must
    // be unique in the list, since it feeds the hover style and the -title and -subtitle child
    // names, such as alerts-device-0-title.
    auto rowFrame = [&](const QString& name, QWidget* leading, const QString& title, const QString& subtitle, int subtitleLines,
                        QWidget* trailing, std::function<void()> tap) {
        auto* frame = new SettingsClickable(std::move(tap), content);
        frame->setObjectName(name);
        frame->setStyleSheet(QStringLiteral("#%1 { border-radius: 10px; } #%1:hover { background: %2; }")
                                 .arg(name, theme::pageBackground.name()));
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(12);
        // Callers create the leading and trailing widgets under content, as the frame does not
        // exist yet; here they move into the row.
        leading->setParent(frame);
        row->addWidget(leading, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        auto* titleLabel = new ElidedLabel(title, frame);
        titleLabel->setTextFormat(Qt::PlainText);
        titleLabel->setObjectName(name + QStringLiteral("-title"));
        titleLabel->setStyleSheet(QStringLiteral("font-weight: 600; background: transparent;"));
        texts->addWidget(titleLabel);
        QLabel* sub = nullptr;
        // Multi-line subtitles wrap and are capped in height rather than elided: with a line
        // spacing of 16, two lines allow 16 * 2 + 2 = 34 pixels. Single-line ones use ElidedLabel.
        if (subtitleLines > 1) {
            sub = new QLabel(subtitle, frame);
            sub->setWordWrap(true);
            sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * subtitleLines + 2);
        } else {
            sub = new ElidedLabel(subtitle, frame);
            sub->setTextFormat(Qt::PlainText);
        }
        sub->setObjectName(name + QStringLiteral("-subtitle"));
        // Set for both label kinds, so markup in a message preview shows up as typed characters
        // instead of being rendered.
        sub->setTextFormat(Qt::PlainText);
        sub->setProperty(textRole::property, textRole::caption);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        trailing->setParent(frame);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
        column->addWidget(frame);
    };
    auto gap = [&] { column->addSpacing(16); };

    if (!m_summary.supportTickets.isEmpty()) {
        section(QStringLiteral("alerts-section-support"), m_l10n.uiSupportAlertsTitle(), MaterialIcon::supportAgent, supportSection);
        for (int i = 0; i < m_summary.supportTickets.size(); ++i) {
            // The ticket and the callback are copied because the tap handler outlives this loop
            // and must not refer back to the summary.
            const SupportTicket ticket = m_summary.supportTickets.at(i);
            auto open = m_actions.onSupportReply;
            rowFrame(QStringLiteral("alerts-support-%1").arg(i), avatar(MaterialIcon::markChatUnread, supportSection, supportSection, content),
                     ticket.subject, setup::supportReplySubtitle(ticket.lastMessagePreview, m_l10n.uiSupportReplyAvailable()), 2,
                     new IconLabel(MaterialIcon::chevronRight, 20, theme::mutedText, content), [self, open, ticket] {
                         // The inner lambda binds the ticket, turning the callback into the
                         // argument-free action act() expects. It checks open itself, since the
                         // wrapper is never empty and act()'s own test would not catch an unset
                         // callback.
                         if (self)
                             self->act([open, ticket] {
                                 if (open)
                                     open(ticket);
                             });
                     });
        }
        gap();
    }
    if (!m_summary.pendingWaiterDevices.isEmpty()) {
        section(QStringLiteral("alerts-section-approvals"), m_l10n.uiAprovacaoPendente(), MaterialIcon::link, approvalSection);
        for (int i = 0; i < m_summary.pendingWaiterDevices.size(); ++i) {
            const GarcomClientInfo device = m_summary.pendingWaiterDevices.at(i);
            // This callback takes no device, so every approval row triggers the same action. It
            // goes to act() unwrapped, and the check there covers an unset one.
            auto open = m_actions.onWaitersAwaitingApproval;
            rowFrame(QStringLiteral("alerts-device-%1").arg(i), avatar(MaterialIcon::roomService, approvalSection, deviceAvatar, content),
                     device.displayName(), m_l10n.uiGarcomAguardandoAprovacao(), 1,
                     new IconLabel(MaterialIcon::openInNew, 20, theme::mutedText, content), [self, open] {
                         if (self)
                             self->act(open);
                     });
        }
        gap();
    }
    if (!m_summary.stockAlerts.isEmpty()) {
        section(QStringLiteral("alerts-section-stock"), m_l10n.releaseNotesCategoryStock(), MaterialIcon::inventory2, stockSection);
        for (int i = 0; i < m_summary.stockAlerts.size(); ++i) {
            const Product product = m_summary.stockAlerts.at(i);
            // A product that stockRowIsLow() accepts, say with stock 2 and threshold 5, gets the
            // text carrying both figures; the others get the out-of-stock text without numbers.
            const QString subtitle = setup::stockRowIsLow(product)
                                         ? m_l10n.operationalAlertsLowStock(product.stock, product.lowStockThreshold)
                                         : m_l10n.operationalAlertsOutOfStock();
            const QString name = QStringLiteral("alerts-stock-%1").arg(i);
            auto* plus = new QPushButton(QStringLiteral("+1"), content);
            plus->setObjectName(name + QStringLiteral("-add"));
            plus->setProperty(variant::property, variant::text);
            auto add = m_actions.onLowStockProduct;
            // Having the sheet as context object makes Qt drop the connection when the sheet is
            // destroyed.
            connect(plus, &QPushButton::clicked, this, [self, add, product] {
                if (self)
                    self->act([add, product] {
                        if (add)
                            add(product);
                    });
            });
            // Stock rows pass an empty tap handler; their action sits on the +1 button, which
            // rowFrame places as the trailing widget.
            rowFrame(name, avatar(MaterialIcon::inventory2, stockSection, productAvatar, content), product.name, subtitle, 1, plus, {});
        }
        gap();
    }
    // Absorbs spare height so that a short list stays at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Equal stretches above and below centre the badge and texts vertically, and the scroll area keeps
// them reachable when the space is too low. The badge is round because its radius of 40 is half
// its side of 80.
QWidget* OperationalAlertsSheet::buildEmptyState()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("alerts-empty"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("alerts-empty-content"));
    content->setStyleSheet(QStringLiteral("#alerts-empty-content { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);
    column->addStretch(1);
    auto* badge = new QFrame(content);
    badge->setObjectName(QStringLiteral("alerts-empty-badge"));
    badge->setFixedSize(80, 80);
    badge->setStyleSheet(QStringLiteral("#alerts-empty-badge { background: %1; border-radius: 40px; }").arg(emptyBadge.name()));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconLabel(MaterialIcon::check, 40, emptyCheck, badge), 0, Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(m_l10n.uiSemAlertasOperacionaisMomento(), content);
    heading->setObjectName(QStringLiteral("alerts-empty-heading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setProperty(textRole::property, textRole::title);
    column->addWidget(heading);
    auto* line = new QLabel(m_l10n.operationalAlertsEmptyHint(), content);
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(theme::mutedText.name()));
    column->addWidget(line);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// The sheet must be built before the options are filled, as its constructor creates the footer
// they refer to. The options are moved into the dialog and must not be read afterwards.
DesktopCustomerDialog* OperationalAlertsSheet::show(QWidget* parent, const AppLocalizations& l10n, OperationalAlertsSummary summary,
                                                    OperationalAlertActions actions)
{
    auto* sheet = new OperationalAlertsSheet(l10n, std::move(summary), std::move(actions));
    DesktopCustomerDialog::Options options;
    options.title = l10n.uiAlertasOperacionais();
    options.subtitle = l10n.operationalAlertsSubtitle();
    options.icon = MaterialIcon::notificationsActive;
    options.body = sheet;
    options.footer = sheet->footer();
    options.width = 760;
    options.height = 620;
    options.canClose = true;
    auto* dialog = new DesktopCustomerDialog(l10n, std::move(options), parent);
    dialog->setObjectName(QStringLiteral("desktop-operational-alerts"));
    // The dialog deletes itself once closed, so a caller that keeps the returned pointer needs a
    // QPointer or must drop it on close.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DesktopCustomerDialog> guard(dialog);
    // The dialog is the context object, so the connection ends with it.
    QObject::connect(sheet, &OperationalAlertsSheet::closeRequested, dialog, [guard] {
        if (guard)
            guard->reject();
    });
    // Returns without waiting for the operator, so callers get the dialog while it is still open
    // and results arrive only through the callbacks.
    dialog->open();
    return dialog;
}

} // namespace mesavo::ui
