/*
 * Shows either the two setup choices or the shell, depending on whether the application state says
 * that setup is complete. State changes and the ends of both start actions lead to rebuild(),
 * which swaps the screens and does nothing when the right one is already up. The restore and
 * start-empty coroutines mark the setup complete in the state and do not build the shell
 * themselves. Both can outlive the widget, so they check a guarded pointer after waiting before
 * they touch it again. The scope is held by reference and has to outlive the gate.
 */
#include "shell/desktop_first_run_gate.h"

#include "kit/card.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "shell/desktop_shell.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace mesavo::ui {

namespace {

// Used for the layout and for the direction rule in applyCardDirection(). Below 744 (680 for the
// cards plus two margins of 32) the cards could never stand side by side.
constexpr int kColumnMaxWidth = 760;
constexpr int kMargin = 32;

QWidget* setupChoice(QWidget* parent, const char* key, MaterialIcon icon, const QString& title, const QString& description,
                     QPushButton* button)
{
    auto* card = new Card(parent, 24);
    card->setObjectName(QStringLiteral("first-run-choice-") + QLatin1String(key));
    auto* column = card->contentLayout();
    column->setSpacing(12);
    column->addWidget(new IconLabel(icon, 32, theme::primary, card));
    auto* heading = new QLabel(title, card);
    heading->setProperty(textRole::property, textRole::title);
    heading->setStyleSheet(QStringLiteral("border: none;"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* text = new QLabel(description, card);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setFixedHeight(72); // both cards line up whatever their texts
    text->setStyleSheet(QStringLiteral("border: none; color: %1; font-size: 14px;").arg(theme::mutedText.name()));
    column->addWidget(text);
    // The button arrives without a parent; from here the card owns it, so it goes when the setup
    // screen is deleted.
    button->setParent(card);
    button->setProperty(variant::property, variant::filled);
    button->setCursor(Qt::PointingHandCursor);
    column->addWidget(button);
    return card;
}

} // namespace

DesktopFirstRunGate::DesktopFirstRunGate(const DesktopScope& scope, std::function<QCoro::Task<>()> onSwitchToWaiter, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_onSwitchToWaiter(std::move(onSwitchToWaiter))
{
    setObjectName(QStringLiteral("desktop-first-run-gate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The listener reports only later changes, so the first screen needs the direct rebuild() call
    // below. The lambda holds a bare this, which is why the destructor must remove it.
    m_listener = m_scope.state.addListener([this] { rebuild(); });
    rebuild();
}

DesktopFirstRunGate::~DesktopFirstRunGate()
{
    m_scope.state.removeListener(m_listener);
}

void DesktopFirstRunGate::rebuild()
{
    // The screen pointers double as the record of what is showing: a screen is built only when its
    // own pointer is null, and the other one is then retired and its pointer cleared. This makes
    // repeated calls harmless, which matters because any state change may cause one.
    const bool complete = m_scope.state.hasCompletedSetupWizard();
    if (complete && !m_shell) {
        // Later, not now: the press that completed the setup may still be on the stack.
        if (m_setup) {
            m_setup->hide();
            m_setup->deleteLater();
            m_setup = nullptr;
        }
        // These belong to the retired setup screen. Null tells applyCardDirection() and
        // setRestoring() that there is nothing to update, as on resizes while the shell is
        // showing.
        m_cards = nullptr;
        m_restoreButton = m_startButton = nullptr;
        // The callback is passed without being moved, since another shell is needed if setup
        // becomes incomplete and is completed again.
        m_shell = new DesktopShell(m_scope, m_onSwitchToWaiter, this);
        layout()->addWidget(m_shell);
        m_shell->show();
        m_shell->setFocus();
    } else if (!complete && !m_setup) {
        if (m_shell) {
            m_shell->hide();
            m_shell->deleteLater();
            m_shell = nullptr;
        }
        m_setup = buildSetupScreen();
        layout()->addWidget(m_setup);
        // New cards start out left to right, and no resize event need follow when the screen is
        // swapped in at an unchanged size.
        applyCardDirection();
    }
}

QWidget* DesktopFirstRunGate::buildSetupScreen()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("first-run-screen"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(page);
    column->setMaximumWidth(kColumnMaxWidth);
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(kMargin, 40, kMargin, 40);
    content->setSpacing(0);
    // With the stretch of 2 at the end, spare height is split one third above and two thirds
    // below: 300 px gives 100 and 200.
    content->addStretch(1);
    const auto& l10n = m_scope.l10n;
    auto* heading = new QLabel(l10n.firstRunTitle(), column);
    heading->setObjectName(QStringLiteral("first-run-heading"));
    heading->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 28px; font-weight: 700; color: %2;")
                               .arg(DesktopFonts::titleFamily(), theme::ink.name()));
    content->addWidget(heading);
    content->addSpacing(8);
    auto* lead = new QLabel(l10n.firstRunLead(), column);
    lead->setObjectName(QStringLiteral("first-run-lead"));
    lead->setWordWrap(true);
    lead->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(theme::mutedText.name()));
    content->addWidget(lead);
    content->addSpacing(28);

    m_restoreButton = new QPushButton(l10n.firstRunRestoreButton());
    m_restoreButton->setObjectName(QStringLiteral("first-run-restore"));
    m_startButton = new QPushButton(l10n.firstRunEmptyButton());
    m_startButton->setObjectName(QStringLiteral("first-run-start-empty"));
    connect(m_restoreButton, &QPushButton::clicked, this, [this] { startDetached(restoreBackup(), "[DESKTOP] Restaurar backup:"); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { startDetached(startEmpty(), "[DESKTOP] Comecar sem dados:"); });

    m_cards = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cards->addWidget(setupChoice(column, "restore", MaterialIcon::restorePage, l10n.firstRunRestoreTitle(), l10n.firstRunRestoreDescription(),
                                   m_restoreButton), 1);
    m_cards->addWidget(setupChoice(column, "empty", MaterialIcon::addBusiness, l10n.firstRunEmptyTitle(),
                                   l10n.firstRunEmptyDescription(), m_startButton), 1);
    content->addLayout(m_cards);
    content->addStretch(2);
    outer->addWidget(column);
    scroll->setWidget(page);
    // A screen built while a restore is running must start with its buttons disabled and the
    // progress text showing.
    setRestoring(m_restoring);
    return scroll;
}

bool DesktopFirstRunGate::cardsSideBySide() const
{
    return m_cards && m_cards->direction() == QBoxLayout::LeftToRight;
}

void DesktopFirstRunGate::applyCardDirection()
{
    if (!m_cards)
        return;
    // The column stops growing at its maximum, so the window width is capped first: 1200 gives 760
    // - 64 = 696, side by side, while 743 gives 679, stacked.
    const bool sideBySide = qMin(width(), kColumnMaxWidth) - 2 * kMargin >= 680;
    m_cards->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_cards->setSpacing(sideBySide ? 20 : 16);
}

void DesktopFirstRunGate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyCardDirection();
}

void DesktopFirstRunGate::setRestoring(bool restoring)
{
    m_restoring = restoring;
    // The flag is recorded even without a setup screen; the buttons are set and cleared together,
    // so testing one covers both.
    if (!m_restoreButton)
        return;
    m_restoreButton->setText(restoring ? m_scope.l10n.firstRunRestoring() : m_scope.l10n.firstRunRestoreButton());
    m_restoreButton->setEnabled(!restoring);
    m_startButton->setEnabled(!restoring);
}

QCoro::Task<> DesktopFirstRunGate::restoreBackup()
{
    if (m_restoring)
        co_return;
    // Turns null if the gate is destroyed during a wait. It is tested after the picker, the dialog
    // and the restore, before any member is used again.
    QPointer<DesktopFirstRunGate> self(this);
    auto backup = m_scope.services.backup;
    const auto& l10n = m_scope.l10n;
    std::optional<BackupPickedFile> picked;
    QString failure;
    try {
        picked = co_await backup->pick(this);
    } catch (const std::exception& error) {
        // Kept for later instead of shown here, so that the check on self comes first for success
        // and failure alike.
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        showSnackbar(this, {l10n.firstRunRestoreFailed(failure)});
        co_return;
    }
    if (!picked)
        co_return; // cancelled
    const bool confirmed = co_await askToConfirm(
        this, l10n.firstRunRestoreConfirmTitle(),
        l10n.firstRunRestoreConfirmBody(picked->fileName, l10n.firstRunRestoreProducts(picked->products),
                                        l10n.firstRunRestoreOrders(picked->orders), l10n.firstRunRestoreCategories(picked->categories)),
        l10n.cancel(), l10n.uiRestaurar());
    if (!self || !confirmed)
        co_return;
    setRestoring(true);
    // Taken before the waits, so marking the setup complete after the restore does not go through
    // the gate, which may be gone by then.
    AppState& state = m_scope.state;
    try {
        co_await backup->restore(state, *picked);
        // Reached only if the restore did not throw; after a failed one this step is skipped.
        co_await state.markSetupWizardCompleted();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        showSnackbar(this, {l10n.firstRunRestoreFailed(failure)});
    // If a state notification has already swapped in the shell, this only clears the flag and
    // rebuild() finds nothing to do. After a failure that left setup incomplete, it enables the
    // buttons for another try.
    setRestoring(false);
    rebuild();
}

QCoro::Task<> DesktopFirstRunGate::startEmpty()
{
    if (m_restoring)
        co_return;
    QPointer<DesktopFirstRunGate> self(this);
    co_await m_scope.state.markSetupWizardCompleted();
    // Covers the case where no notification has switched the screen yet; otherwise it changes
    // nothing.
    if (self)
        rebuild();
}

} // namespace mesavo::ui
