/*
 * Runs the health checks and shows their results as a scrolling page of cards. A run goes from
 * runChecks() through the awaitRun() coroutine to render(), which throws the old body away and
 * builds the one for the current state: loading, failed or list. Runs may overlap, and a counter
 * decides whose answer is kept. Buttons on the cards open a settings section or carry out an
 * action, after which the checks run again. Coroutines hold a guarded pointer to the screen and
 * test it after waiting, since the page can be closed meanwhile.
 */
#include "setup/diagnostics_screen.h"

#include "backup/backup_service.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "kit/progress_ring.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "printing/print_service.h"
#include "settings/config_screen.h"
#include "setup/diagnostic_status_style.h"
#include "setup/diagnostics_order.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/diagnostics_manager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace diagscreen {

// Plain text is forced because the labels carry results from the checks: with Qt's automatic
// detection, a message that looks like markup would be rendered as such.
QLabel* plainLabel(const QString& text, const char* role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(textRole::property, role);
    return label;
}

// An icon in a square tinted with its colour.
QFrame* tintedIcon(MaterialIcon icon, const QColor& color, int box, int glyph, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFixedSize(box, box);
    // Several boxes share this name without clashing, because a style sheet set on a widget
    // reaches just that widget and its descendants.
    frame->setObjectName(QStringLiteral("diagnostics-icon-box"));
    frame->setStyleSheet(QStringLiteral("#diagnostics-icon-box { background: %1; border-radius: 10px; }")
                             .arg(diagnosticsRgba(color, 0.12)));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconLabel(icon, glyph, color, frame), 0, Qt::AlignCenter);
    return frame;
}

QLabel* pill(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // The rule selects by type and not by name, so callers are free to set an object name
    // afterwards without losing the style.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 10px;"
                                        " font-weight: 600; font-size: 12px; }")
                             .arg(diagnosticsRgba(color, 0.12), color.name()));
    return label;
}

QFrame* whiteCard(const QString& name, const QColor& borderColor, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    // The name is part of the selector, so the card must keep it: renaming the card later would
    // drop its background and border. It also has to be valid as a style sheet id. The border is
    // the given colour at 35%.
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 16px; }")
                            .arg(name, diagnosticsRgba(borderColor, 0.35)));
    return card;
}

} // namespace diagscreen

using namespace diagscreen;

// Dependencies the caller left empty are filled in with the program's own first, so the rest of
// the class can call all three without checking them.
DiagnosticsScreen::DiagnosticsScreen(const DesktopScope& scope, DiagnosticsScreenDeps deps, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("diagnostics-screen"));
    AppState* state = &m_scope.state;
    // The lambda keeps a plain pointer to the application state, which therefore has to outlive
    // this screen.
    if (!m_deps.runChecks)
        m_deps.runChecks = [state] { return state->diagnosticsManager().runAllChecks(); };
    if (!m_deps.printing) {
        // The shell's factory is copied now but called when a test print starts, so the print
        // dependencies are those of that moment. Without a factory the program-wide ones are used.
        auto shell = m_scope.services.printing;
        m_deps.printing = [shell] { return shell ? shell() : PrintDependencies::forProgram(); };
    }
    if (!m_deps.remoteBackup)
        m_deps.remoteBackup = [] { return backup::BackupService::instance().checkRemoteBackup(); };

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Has to be created before the render() call below, which enables or disables it.
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("diagnostics-refresh"));
    m_refresh->setProperty(variant::property, variant::icon);
    m_refresh->setIcon(makeIcon(MaterialIcon::refresh, theme::ink, 22));
    m_refresh->setIconSize(QSize(22, 22));
    m_refresh->setToolTip(m_scope.l10n.update());
    connect(m_refresh, &QToolButton::clicked, this, &DiagnosticsScreen::runChecks);
    // Shown here only until open() moves it to the page's bar.
    m_toolbar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(16, 8, 16, 0);
    bar->addStretch(1);
    bar->addWidget(m_refresh);
    m_root->addWidget(m_toolbar);
    render();

    // The waiters' network card follows the host: a server started or stopped meanwhile is not shown as it was.
    if (auto lan = m_scope.services.lanHost)
        connect(&lan->events(), &LanHostEvents::statusChanged, this, &DiagnosticsScreen::runChecks);

    // The first run once the screen has been shown.
    QPointer<DiagnosticsScreen> self(this);
    // A zero timer runs the lambda when control is back in the event loop, which also lets open()
    // finish moving the refresh button first. With the screen as context, the call is dropped if
    // the screen is destroyed before then.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->runChecks();
    });
}

// Pushes a new screen on the navigator that holds the given widget and finishes when that page is
// closed. Without a navigator it returns at once and creates nothing.
QCoro::Task<> DiagnosticsScreen::open(QWidget* from, const DesktopScope& scope, DiagnosticsScreenDeps deps)
{
    PageNavigator* navigator = PageNavigator::of(from);
    if (!navigator)
        co_return;
    auto* screen = new DiagnosticsScreen(scope, std::move(deps));
    QWidget* page = navigator->push(scope.l10n.operationalDiagnostics(), screen);
    // If the page has a bar with a layout, the refresh button moves there and becomes a child of
    // the bar, while m_refresh goes on pointing to it for render(). Otherwise the screen's own
    // toolbar stays visible and keeps the button.
    if (auto* bar = page->findChild<QWidget*>(QStringLiteral("page-navigator-bar")); bar && bar->layout()) {
        bar->layout()->addWidget(screen->m_refresh);
        screen->m_toolbar->hide();
    }
    PageClosed closed{page};
    co_await closed;
}

// Starts a run and returns without waiting for it. It can be called while another run is under
// way, for example on a network host change, even though the refresh button is disabled then.
void DiagnosticsScreen::runChecks()
{
    // The number identifies this run. If run 4 is pending when run 5 starts, the answer of 4 finds
    // the counter at 5 and is ignored, so the ring stays until 5 answers.
    const quint64 run = ++m_runCounter;
    ++m_runsStarted;
    // Set before render(), so the progress ring is up and the refresh button off before the checks
    // begin.
    m_loading = true;
    render();
    auto task = awaitRun(run);
    startDetached(std::move(task), "[DiagnosticsScreen] run");
}

// Waits for the checks and stores their outcome. It takes the run's number by value to compare it
// with the counter, which may have moved on by the time the answer comes.
QCoro::Task<> DiagnosticsScreen::awaitRun(quint64 run)
{
    // Taken before the wait; afterwards members are reached through it, as the screen may be gone
    // by then.
    QPointer<DiagnosticsScreen> self(this);
    QList<DiagnosticResult> results;
    bool failed = false;
    // The call that creates the task is inside the block as well, so a check function that throws
    // straight away is handled like one that fails while awaited.
    try {
        auto task = m_deps.runChecks();
        results = co_await std::move(task);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[DiagnosticsScreen] Falha nas verificacoes:" << error.what();
        failed = true;
    } catch (...) {
        // Something thrown that is not a std::exception has no text to log but still counts as a
        // failed run.
        failed = true;
    }
    // Only the newest run's answer counts; an older one that ends later is dropped.
    if (!self || run != self->m_runCounter)
        co_return;
    self->m_loading = false;
    self->m_failed = failed;
    // A failure leaves the previous results and their time untouched, although the error view is
    // shown instead of them. The time is thus that of the last run that succeeded.
    if (!failed) {
        self->m_results = results;
        self->m_lastRun = Clock::now();
    }
    self->render();
}

// Rebuilds everything under the toolbar from the members, so they must be up to date before the
// call. As the list is made anew, its scroll position does not carry over from one run to the
// next.
void DiagnosticsScreen::render()
{
    m_refresh->setEnabled(!m_loading);
    // The old body is hidden at once but deleted later. A click on the retry button gets here
    // while that button, a child of the body, is still emitting its signal, so deleting it
    // directly would destroy the sender in mid-call.
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }
    // Loading is tested first, so a retry after a failure shows the ring even though m_failed is
    // still set from the earlier run.
    if (m_loading) {
        m_body = new QWidget(this);
        m_body->setObjectName(QStringLiteral("diagnostics-loading"));
        auto* layout = new QVBoxLayout(m_body);
        layout->addStretch(1);
        layout->addWidget(new ProgressRing(40, 4, diagcolors::accent, m_body), 0, Qt::AlignCenter);
        layout->addStretch(1);
    } else if (m_failed) {
        m_body = buildErrorView();
    } else {
        m_body = buildList();
    }
    // The stretch factor gives the body the height the toolbar does not need.
    m_root->addWidget(m_body, 1);
}

// Shown in place of the whole list when the newest run failed. Its retry button starts a normal
// run, the same as the refresh button.
QWidget* DiagnosticsScreen::buildErrorView()
{
    const auto& t = m_scope.l10n;
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("diagnostics-error"));
    auto* layout = new QVBoxLayout(view);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(new IconLabel(MaterialIcon::syncProblem, 48, diagcolors::blueGrey, view), 0, Qt::AlignCenter);
    auto* text = plainLabel(t.uiErroCarregarDetalhes(), textRole::subtitle, view);
    text->setObjectName(QStringLiteral("diagnostics-error-text"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text, 0, Qt::AlignCenter);
    auto* retry = new QPushButton(makeIcon(MaterialIcon::refresh, theme::primary, 18), t.uiTentarNovamente(), view);
    retry->setObjectName(QStringLiteral("diagnostics-retry"));
    retry->setProperty(variant::property, variant::outlined);
    connect(retry, &QPushButton::clicked, this, &DiagnosticsScreen::runChecks);
    layout->addWidget(retry, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return view;
}

// Builds the list from m_results: the summary, then the results needing attention, then the
// informational ones, each group under a title with its size.
QWidget* DiagnosticsScreen::buildList()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("diagnostics-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("diagnostics-content"));
    content->setStyleSheet(QStringLiteral("#diagnostics-content { background: %1; }").arg(theme::pageBackground.name()));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(12);
    // One readable column on a wide window.
    content->setMaximumWidth(QWIDGETSIZE_MAX);

    // The results are split by the two shared helpers, which also set the order in which the cards
    // appear.
    const auto attention = setup::attentionList(m_results);
    const auto informational = setup::informationalList(m_results);
    column->addWidget(buildSummary(content));
    column->addWidget(buildSectionTitle(m_scope.l10n.uiDiagPrecisaAtencao(), int(attention.size()),
                                        QStringLiteral("diagnostics-attention-count"), content));
    // The title above stays with a count of 0, and this green box fills the space where the cards
    // would be.
    if (attention.isEmpty()) {
        auto* box = whiteCard(QStringLiteral("diagnostics-all-clear"), diagcolors::green, content);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        row->addWidget(new IconLabel(MaterialIcon::checkCircle, 24, diagcolors::green, box), 0, Qt::AlignTop);
        auto* text = plainLabel(m_scope.l10n.uiDiagNenhumaPendenciaReal(), textRole::body, box);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addWidget(box);
    }
    for (const auto& result : attention)
        column->addWidget(buildResultCard(result, content));
    column->addWidget(buildSectionTitle(m_scope.l10n.uiDiagItensOpcionaisInformativos(), int(informational.size()),
                                        QStringLiteral("diagnostics-info-count"), content));
    for (const auto& result : informational)
        column->addWidget(buildResultCard(result, content));
    // Keeps the cards at the top when they do not fill the window.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Shows when the checks last succeeded and three totals. The totals are counted from m_results
// here, separately from the lists whose sizes appear in the section titles.
QWidget* DiagnosticsScreen::buildSummary(QWidget* parent)
{
    const auto& t = m_scope.l10n;
    const setup::DiagnosticCounts counts = setup::countAttention(m_results);
    auto* card = whiteCard(QStringLiteral("diagnostics-summary"), theme::border, parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    top->addWidget(tintedIcon(MaterialIcon::monitor, diagcolors::accent, 44, 24, card));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(plainLabel(t.operationSummary(), textRole::subtitle, card));
    // Day, month and 24-hour time without the year, such as 05/03 14:07. Until a run has succeeded
    // there is no time and the text is formatted with an empty string.
    const QString when = m_lastRun ? m_lastRun->toString(u"dd/MM HH:mm") : QString();
    auto* updated = plainLabel(t.lastCheckedAt(when), textRole::caption, card);
    updated->setObjectName(QStringLiteral("diagnostics-last-run"));
    texts->addWidget(updated);
    top->addLayout(texts, 1);
    layout->addLayout(top);

    auto* chips = new QWidget(card);
    auto* flow = new FlowLayout(chips, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Adds one chip with an icon, a count and a label. A count of 0 still gets its chip, unlike
    // the pills of the settings hub's card, so the row has the same three entries after each run.
    auto chip = [&](const QString& name, MaterialIcon icon, const QColor& color, int count, const QString& label) {
        auto* frame = new QFrame(chips);
        frame->setObjectName(name);
        frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                                 .arg(name, diagnosticsRgba(color, 0.10), diagnosticsRgba(color, 0.35)));
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(10, 5, 12, 5);
        row->setSpacing(6);
        row->addWidget(new IconLabel(icon, 16, color, frame));
        auto* text = new QLabel(QStringLiteral("%1 %2").arg(count).arg(label), frame);
        text->setObjectName(name + QStringLiteral("-text"));
        text->setTextFormat(Qt::PlainText);
        text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(color.name()));
        row->addWidget(text);
        flow->addWidget(frame);
    };
    // Just the first chip changes its look with its value: at 0 it is a green tick, from 1 up an
    // exclamation icon in the accent colour.
    const bool attention = counts.attention > 0;
    chip(QStringLiteral("diagnostics-chip-attention"), attention ? MaterialIcon::priorityHigh : MaterialIcon::check,
         attention ? diagcolors::accent : diagcolors::green, counts.attention, t.uiDiagPrecisaAtencao());
    chip(QStringLiteral("diagnostics-chip-warnings"), MaterialIcon::warningAmber, diagcolors::orange, counts.warnings,
         t.uiAlertasMinusculo());
    chip(QStringLiteral("diagnostics-chip-errors"), MaterialIcon::errorOutline, diagcolors::red, counts.errors,
         t.diagnosticStatusError());
    layout->addWidget(chips);
    return card;
}

QWidget* DiagnosticsScreen::buildSectionTitle(const QString& title, int count, const QString& name, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 8, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(plainLabel(title, textRole::subtitle, row));
    // The name goes to the badge and not to the row, so a lookup by that name finds the label with
    // the number.
    auto* badge = pill(QString::number(count), theme::mutedText, row);
    badge->setObjectName(name);
    layout->addWidget(badge);
    layout->addStretch(1);
    return row;
}

// Builds the card of one result: title, description and status on top, the message in a tinted
// box, then the buttons if there are any. The check's id is part of the object names, which tells
// the cards and their parts apart.
QWidget* DiagnosticsScreen::buildResultCard(const DiagnosticResult& result, QWidget* parent)
{
    const auto& t = m_scope.l10n;
    const DiagnosticStatusStyle style = DiagnosticStatusStyle::of(result.status, t);
    auto* card = whiteCard(QStringLiteral("diagnostics-card-") + result.check.id, style.color, parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(tintedIcon(style.icon, style.color, 40, 22, card), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* title = plainLabel(result.check.title, textRole::subtitle, card);
    titles->addWidget(title);
    auto* description = plainLabel(result.check.description, textRole::caption, card);
    description->setWordWrap(true);
    titles->addWidget(description);
    header->addLayout(titles, 1);
    auto* status = pill(style.label, style.color, card);
    status->setObjectName(QStringLiteral("diagnostics-status-") + result.check.id);
    header->addWidget(status, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto* box = new QFrame(card);
    box->setObjectName(QStringLiteral("diagnostics-message-box"));
    box->setStyleSheet(QStringLiteral("#diagnostics-message-box { background: %1; border-radius: 10px; }")
                           .arg(diagnosticsRgba(style.color, 0.07)));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    boxLayout->setSpacing(4);
    auto* message = plainLabel(result.summary, textRole::body, box);
    message->setObjectName(QStringLiteral("diagnostics-message-") + result.check.id);
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("font-weight: 600;"));
    boxLayout->addWidget(message);
    // The details are wrapped and shown in full here, while the hub's compact tile cuts them to
    // two lines.
    if (!result.details.isEmpty()) {
        auto* details = plainLabel(result.details, textRole::caption, box);
        details->setObjectName(QStringLiteral("diagnostics-details-") + result.check.id);
        details->setWordWrap(true);
        boxLayout->addWidget(details);
    }
    layout->addWidget(box);

    const bool hasSection = !result.check.section.isEmpty();
    // The two buttons are independent: a result can have a section, an action, both or neither.
    // With neither, the row is left out so that no empty space follows the message.
    if (hasSection || result.operational) {
        auto* actions = new QHBoxLayout();
        actions->setSpacing(8);
        actions->addStretch(1);
        QPointer<DiagnosticsScreen> self(this);
        if (hasSection) {
            auto* open = new QPushButton(makeIcon(MaterialIcon::settings, theme::primary, 18), t.openSection(), card);
            open->setObjectName(QStringLiteral("diagnostics-open-") + result.check.id);
            open->setProperty(variant::property, variant::outlined);
            // The handler keeps a copy of the result, because the reference passed in is good just
            // while the list is being built.
            connect(open, &QPushButton::clicked, this, [self, result] {
                if (self)
                    self->openConfigSection(result);
            });
            actions->addWidget(open);
        }
        if (result.operational) {
            auto* run = new QPushButton(makeIcon(MaterialIcon::playArrow, theme::primary, 18),
                                        result.actionLabel.value_or(t.update()), card);
            run->setObjectName(QStringLiteral("diagnostics-action-") + result.check.id);
            run->setProperty(variant::property, variant::text);
            connect(run, &QPushButton::clicked, this, [self, result] {
                if (!self)
                    return;
                // The action runs as a coroutine of its own, so the click returns at once and the
                // list stays on screen until the action ends and the checks start again.
                auto task = self->handleAction(result);
                startDetached(std::move(task), "[DiagnosticsScreen] action");
            });
            actions->addWidget(run);
        }
        layout->addLayout(actions);
    }
    return card;
}

// Carries out the action of a result, picked by the check's id, then reports and runs the checks
// again. The result is taken by value so that the coroutine owns it while it is suspended; a
// reference could dangle by then.
QCoro::Task<> DiagnosticsScreen::handleAction(DiagnosticResult result)
{
    QPointer<DiagnosticsScreen> self(this);
    // Fetched before the waits, so the messages below can be chosen without going through the
    // screen.
    const AppLocalizations* t = &m_scope.l10n;
    std::optional<QString> message;
    if (result.check.id == QLatin1String("printer")) {
        // Starts as false, so an exception during the test ends in the same failure message as a
        // print that reports no success.
        bool printed = false;
        try {
            // The service is a local of the coroutine, which keeps it alive until the awaited
            // print job has finished.
            PrintService service(m_deps.printing());
            auto job = service.imprimirTeste();
            printed = co_await std::move(job);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[DiagnosticsScreen] Teste de impressora:" << error.what();
        }
        message = printed ? t->printerTestSuccess() : t->printerTestFailed();
    } else if (result.check.id == QLatin1String("last_backup")) {
        backup::RemoteBackupState remote;
        try {
            auto check = m_deps.remoteBackup();
            remote = co_await std::move(check);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[DiagnosticsScreen] Backup remoto:" << error.what();
        }
        // Whether the backup is configured is tested first, because the answer about an existing
        // copy means nothing without it.
        if (!remote.configured)
            message = t->backupCloudNotConfigured();
        else
            message = remote.exists ? t->remoteBackupFound() : t->noRemoteBackupFound();
    }
    // The page may have been closed during the waits; the outcome is then dropped without a
    // message or a new run.
    if (!self)
        co_return;
    // Stays empty for a check with another id, whose action is then nothing but the new run below.
    if (message)
        showSnackbar(self, SnackbarRequest(*message));
    // Runs after failures too, so the cards show the state the action left behind.
    self->runChecks();
}

// Opens the settings hub as a page on top of this one, already at the section the check names and,
// if it gives one, at the setting within it.
void DiagnosticsScreen::openConfigSection(const DiagnosticResult& result)
{
    // The button is created just for checks with a section, but the method holds to the same rule
    // by itself and does nothing without one.
    if (result.check.section.isEmpty())
        return;
    ConfigScreenOptions options;
    options.initialSectionId = result.check.section;
    options.initialTargetId = result.check.actionKey;
    // The hub is opened from the diagnostics here, so its own diagnostics part is switched off.
    options.showDiagnostics = false;
    options.desktopMode = false;
    auto* hub = new ConfigScreen(m_scope, std::move(options));
    hub->setObjectName(QStringLiteral("diagnostics-section-hub"));
    auto task = pushPage(this, m_scope.l10n.configureSectionTitle(result.check.title), hub);
    startDetached(std::move(task), "[DiagnosticsScreen] section");
}

} // namespace mesavo::ui
