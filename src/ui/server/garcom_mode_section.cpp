/*
 * Draws a card with a heading and an inner panel, where a checkbox shows and changes the waiter
 * payments flag held by AppState. A click starts the asynchronous setter without waiting for it,
 * and later values come back through a state listener, so the state stays the source for what the
 * box shows. The constructor registers that listener and the destructor removes it, which means
 * the scope must outlive the widget.
 */
#include "server/garcom_mode_section.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "server/server_palette.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>

namespace mesavo::ui {

GarcomModeSection::GarcomModeSection(const DesktopScope& scope, QWidget* parent) : QFrame(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("garcom-mode-section"));
    // The selector names this one object because a bare QFrame rule would also reach the child
    // panel and the labels, QLabel being a QFrame.
    setStyleSheet(QStringLiteral("QFrame#garcom-mode-section { background: white; border: 1px solid %1; border-radius: 14px; }")
                      .arg(theme::border.name()));
    const auto& t = scope.l10n;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);
    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    head->addWidget(new IconLabel(MaterialIcon::personPin, 26, theme::primary, this));
    auto* title = new QLabel(t.waiterMode(), this);
    title->setTextFormat(Qt::PlainText);
    title->setProperty(textRole::property, textRole::title);
    head->addWidget(title, 1);
    column->addLayout(head);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("garcom-mode-panel"));
    panel->setStyleSheet(QStringLiteral("QFrame#garcom-mode-panel { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(theme::pageBackground.name(), theme::border.name()));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* label = new QLabel(t.waiterModePaymentsEnabled(), panel);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; background: transparent; border: none;"));
    auto* text = new QLabel(t.waiterModePaymentsEnabledDescription(), panel);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent; border: none;")
                            .arg(theme::mutedText.name()));
    texts->addWidget(label);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    m_switch = new QCheckBox(panel);
    m_switch->setObjectName(QStringLiteral("garcom-mode-payments-switch"));
    m_switch->setCursor(Qt::PointingHandCursor);
    m_switch->setChecked(scope.state.waiterPaymentsEnabled());
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addWidget(panel);

    AppState* state = &scope.state;
    // clicked fires for a user's click but not for setChecked, so the redraw in the listener below
    // cannot start another write and no signal blocking is needed.
    connect(m_switch, &QCheckBox::clicked, this, [state](bool on) {
        startDetached(state->setWaiterPaymentsEnabled(on), "[CONFIG] Pagamentos no modo garçom:");
    });
    // The listener reads the flag again at each notification, whatever the change was; setting the
    // box to the value it already has does nothing.
    m_listener = state->addListener([self = QPointer<GarcomModeSection>(this), state] {
        if (self)
            self->m_switch->setChecked(state->waiterPaymentsEnabled());
    });
}

// The id from addListener is what takes the listener off again, through the scope reference kept
// for this purpose.
GarcomModeSection::~GarcomModeSection() { m_scope.state.removeListener(m_listener); }

} // namespace mesavo::ui
