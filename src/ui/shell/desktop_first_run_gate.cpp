#include "shell/desktop_first_run_gate.h"

#include "kit/card.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "shell/desktop_shell.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace mesavo::ui {

namespace {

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
    m_listener = m_scope.state.addListener([this] { rebuild(); });
    rebuild();
}

DesktopFirstRunGate::~DesktopFirstRunGate()
{
    m_scope.state.removeListener(m_listener);
}

void DesktopFirstRunGate::rebuild()
{
    const bool complete = m_scope.state.hasCompletedSetupWizard();
    if (complete && !m_shell) {
        // Later, not now: the press that completed the setup may still be on the stack.
        if (m_setup) {
            m_setup->hide();
            m_setup->deleteLater();
            m_setup = nullptr;
        }
        m_cards = nullptr;
        m_restoreButton = m_startButton = nullptr;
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
    content->addStretch(1);
    auto* heading = new QLabel(QStringLiteral("Preparar Mesavo Desktop"), column);
    heading->setObjectName(QStringLiteral("first-run-heading"));
    heading->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 28px; font-weight: 700; color: %2;")
                               .arg(DesktopFonts::titleFamily(), theme::ink.name()));
    content->addWidget(heading);
    content->addSpacing(8);
    auto* lead = new QLabel(QStringLiteral("Escolha como deseja iniciar esta operacao no computador."), column);
    lead->setObjectName(QStringLiteral("first-run-lead"));
    lead->setWordWrap(true);
    lead->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(theme::mutedText.name()));
    content->addWidget(lead);
    content->addSpacing(28);

    m_restoreButton = new QPushButton(QStringLiteral("Selecionar backup"));
    m_restoreButton->setObjectName(QStringLiteral("first-run-restore"));
    m_startButton = new QPushButton(QStringLiteral("Comecar agora"));
    m_startButton->setObjectName(QStringLiteral("first-run-start-empty"));
    connect(m_restoreButton, &QPushButton::clicked, this, [this] { startDetached(restoreBackup(), "[DESKTOP] Restaurar backup:"); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { startDetached(startEmpty(), "[DESKTOP] Comecar sem dados:"); });

    m_cards = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cards->addWidget(setupChoice(column, "restore", MaterialIcon::restorePage, QStringLiteral("Restaurar um backup"),
                                   QStringLiteral("Importe o arquivo ZIP do Mesavo com catalogo, pedidos, caixa, logo e fotos."),
                                   m_restoreButton), 1);
    m_cards->addWidget(setupChoice(column, "empty", MaterialIcon::addBusiness, QStringLiteral("Comecar sem dados"),
                                   QStringLiteral("Crie o catalogo e as configuracoes diretamente neste computador."), m_startButton), 1);
    content->addLayout(m_cards);
    content->addStretch(2);
    outer->addWidget(column);
    scroll->setWidget(page);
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
    if (!m_restoreButton)
        return;
    m_restoreButton->setText(restoring ? QStringLiteral("Restaurando...") : QStringLiteral("Selecionar backup"));
    m_restoreButton->setEnabled(!restoring);
    m_startButton->setEnabled(!restoring);
}

QCoro::Task<> DesktopFirstRunGate::restoreBackup()
{
    if (m_restoring)
        co_return;
    QPointer<DesktopFirstRunGate> self(this);
    auto backup = m_scope.services.backup;
    const QString failurePrefix = QStringLiteral("Nao foi possivel restaurar o backup: ");
    std::optional<BackupPickedFile> picked;
    QString failure;
    try {
        picked = co_await backup->pick(this);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        showSnackbar(this, {failurePrefix + failure});
        co_return;
    }
    if (!picked)
        co_return; // cancelled
    const bool confirmed = co_await askToConfirm(
        this, QStringLiteral("Restaurar backup no computador?"),
        picked->fileName + QStringLiteral("\n\n%1 produtos, %2 pedidos e %3 categorias serao restaurados neste computador.")
                               .arg(picked->products).arg(picked->orders).arg(picked->categories),
        QStringLiteral("Cancelar"), QStringLiteral("Restaurar"));
    if (!self || !confirmed)
        co_return;
    setRestoring(true);
    AppState& state = m_scope.state;
    try {
        co_await backup->restore(state, *picked);
        co_await state.markSetupWizardCompleted();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        showSnackbar(this, {failurePrefix + failure});
    setRestoring(false);
    rebuild();
}

QCoro::Task<> DesktopFirstRunGate::startEmpty()
{
    if (m_restoring)
        co_return;
    QPointer<DesktopFirstRunGate> self(this);
    co_await m_scope.state.markSetupWizardCompleted();
    if (self)
        rebuild();
}

} // namespace mesavo::ui
