/*
 * Runs the shop's initial configuration as one page of five steps: store details, fee and
 * retention policies, receipt printer, local network and backup account. The constructor builds
 * all the steps at once, then a zero-delay timer starts load(), which fills them from the
 * preference store, the app state and the PIN store. Edits stay in the widgets and in a few
 * members such as the fee mode and the chosen printer, and the render functions repaint from those
 * members. Going forward or finishing passes through saveCurrentState(), which writes the values
 * of all the steps, not just the visible one. Coroutines that use the screen after a wait test a
 * QPointer first, because the page can be destroyed meanwhile.
 */
#include "setup/setup_wizard_screen.h"

#include "settings/service_fee_input.h"

#include "backup/backup_service.h"
#include "kit/animations.h"
#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "kit/phone_input_hook.h"
#include "kit/progress_ring.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "lan/local_net_platform.h"
#include "printing/print_service.h"
#include "setup/diagnostic_status_style.h"
#include "setup/setup_wizard_values.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace wizardui {

inline const QColor accent{0xB9, 0x4C, 0x2D};
// Marks what is finished: the button of the last step and the title of a linked account.
inline const QColor doneGreen{0x2E, 0x7D, 0x32};
// Must agree with the pages added to m_pager and with the StepLook table in renderChrome(). Valid
// step indexes run from 0 to kSteps - 1, so 0 to 4.
constexpr int kSteps = 5;

// Rethrows the stored exception just to learn its type. The pointer must not be null, which holds
// for the callers here because they pass std::current_exception() from inside a catch block.
// Anything not derived from std::exception comes out as "?".
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userErrorText(e);
    } catch (...) {
        return QStringLiteral("?");
    }
}

// Plain text is forced because a QLabel otherwise guesses the format, and text from outside, such
// as a printer's subtitle, could then be taken for markup.
QLabel* wizardLabel(const QString& text, const char* role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(textRole::property, role);
    return label;
}

// The name is both the object name and the selector of the style sheet, so the border stays on
// this frame and does not spread to child labels, which are QFrames too. It must therefore be
// usable as a style sheet id. A caller may replace the sheet, as the load-failed banner does.
QFrame* wizardCard(const QString& name, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                            .arg(name, theme::border.name()));
    return card;
}

// Empties a layout so that it can be filled again. Widgets are hidden at once but freed later by
// the event loop, since renderPrinter() can run from the click of a row that is itself being
// removed; deleting that button directly would destroy it inside its own signal.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // A nested layout is its own layout item: the recursion clears its widgets, and the
            // delete below then destroys the layout object. For a widget, that delete frees only
            // the item wrapped around it.
            clearLayout(inner);
        }
        delete item;
    }
}

} // namespace wizardui

using namespace wizardui;

// Dependencies the caller left unset get their defaults here, before anything can call them. The
// printing dependency is the exception: it may stay empty, and printing() picks a fallback at each
// call.
SetupWizardScreen::SetupWizardScreen(const DesktopScope& scope, SetupWizardDeps deps, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("setup-wizard"));
    if (!m_deps.linkedEmail)
        m_deps.linkedEmail = [] { return backup::BackupService::instance().getAuthedEmail(); };
    if (!m_deps.linkAccount)
        m_deps.linkAccount = [] { return backup::BackupService::instance().linkAccountInteractive(); };
    if (!m_deps.pinStore) {
        // The host is captured once, at construction. Without a host the function yields a null
        // store, which load() and saveCurrentState() both test for before touching the PIN.
        auto host = m_scope.services.lanHost;
        m_deps.pinStore = [host]() -> std::shared_ptr<lan::LocalNetPinStore> { return host ? host->hostPinStore() : nullptr; };
    }
    buildChrome();
    // Loaded once the screen is in place, so a failure's message finds its window.
    QPointer<SetupWizardScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        auto task = self->load();
        startDetached(std::move(task), "[SetupWizard] load");
    });
}

// Looks for a source in order: the one given with the dependencies, then the one of the scope,
// then the program's own. Nothing is cached, so each printer scan asks again.
PrintDependencies SetupWizardScreen::printing() const
{
    if (m_deps.printing)
        return m_deps.printing();
    if (m_scope.services.printing)
        return m_scope.services.printing();
    return PrintDependencies::forProgram();
}

// The wizard is created without a parent and handed to pushPage(); the caller waits for as long as
// the task that pushPage() returns.
QCoro::Task<> SetupWizardScreen::open(QWidget* from, const DesktopScope& scope, SetupWizardDeps deps)
{
    auto* wizard = new SetupWizardScreen(scope, std::move(deps));
    auto task = pushPage(from, scope.l10n.uiAssistenteConfiguracaoInicial(), wizard);
    co_await std::move(task);
}

// ---- Chrome ---------------------------------------------------------------------------------------------

void SetupWizardScreen::buildChrome()
{
    // Creates the widgets once; later changes go through the render functions. In m_top, index 0
    // is the spinner and index 1 the wizard body, and renderChrome() depends on that order. All
    // five pages are built up front because load() fills their fields, and saveCurrentState()
    // reads them, whichever page is showing. The closing renderChrome() needs the header,
    // segments, step card and buttons to exist already.
    const auto& t = m_scope.l10n;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_top = new QStackedWidget(this);
    root->addWidget(m_top);

    auto* loading = new QWidget(m_top);
    loading->setObjectName(QStringLiteral("setup-wizard-loading"));
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new ProgressRing(40, 4, accent, loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    m_top->addWidget(loading);

    auto* outer = new QWidget(m_top);
    outer->setObjectName(QStringLiteral("setup-wizard-body"));
    outer->setStyleSheet(QStringLiteral("#setup-wizard-body { background: %1; }").arg(theme::pageBackground.name()));
    auto* outerRow = new QHBoxLayout(outer);
    outerRow->setContentsMargins(0, 0, 0, 0);
    // One readable column on a wide window.
    auto* wizard = new QWidget(outer);
    wizard->setMaximumWidth(760);
    outerRow->addWidget(wizard, 1);
    auto* column = new QVBoxLayout(wizard);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    m_back = new QToolButton(wizard);
    m_back->setObjectName(QStringLiteral("setup-wizard-back"));
    m_back->setProperty(variant::property, variant::icon);
    m_back->setIcon(makeIcon(MaterialIcon::arrowBack, theme::ink, 22));
    m_back->setIconSize(QSize(22, 22));
    // The back button is hidden on the first step. Keeping its space reserved stops the step
    // counter from jumping sideways when the button appears on the second.
    auto policy = m_back->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(policy);
    connect(m_back, &QToolButton::clicked, this, &SetupWizardScreen::prevStep);
    header->addWidget(m_back);
    header->addStretch(1);
    m_counter = wizardLabel(QString(), textRole::subtitle, wizard);
    m_counter->setObjectName(QStringLiteral("setup-wizard-step"));
    header->addWidget(m_counter);
    header->addStretch(1);
    m_skip = new QPushButton(t.tutorialSkip(), wizard);
    m_skip->setObjectName(QStringLiteral("setup-wizard-skip"));
    m_skip->setProperty(variant::property, variant::text);
    QPointer<SetupWizardScreen> self(this);
    connect(m_skip, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        // Skipping saves as well: completeWizard() writes the current values before it marks the
        // setup as done, so a fee that is out of range keeps the wizard open here just as it does
        // on the last step.
        auto task = self->completeWizard();
        startDetached(std::move(task), "[SetupWizard] skip");
    });
    header->addWidget(m_skip);
    column->addLayout(header);

    // A load that failed part-way: what it did not read must not be written back.
    m_loadFailedBanner = wizardCard(QStringLiteral("setup-wizard-load-failed"), wizard);
    // Replaces the sheet set by wizardCard(). The selector has to repeat the object name given
    // above, or the banner would lose its background and border.
    m_loadFailedBanner->setStyleSheet(QStringLiteral("#setup-wizard-load-failed { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                          .arg(diagnosticsRgba(theme::error, 0.06), diagnosticsRgba(theme::error, 0.3)));
    auto* failedRow = new QHBoxLayout(m_loadFailedBanner);
    failedRow->setContentsMargins(14, 10, 10, 10);
    failedRow->setSpacing(12);
    failedRow->addWidget(new IconLabel(MaterialIcon::errorOutline, 22, theme::error, m_loadFailedBanner), 0, Qt::AlignTop);
    auto* failedText = wizardLabel(t.setupWizardLoadFailed(), textRole::body, m_loadFailedBanner);
    failedText->setObjectName(QStringLiteral("setup-wizard-load-failed-text"));
    failedText->setWordWrap(true);
    failedText->setStyleSheet(QStringLiteral("background: transparent;"));
    failedRow->addWidget(failedText, 1);
    auto* reload = new QPushButton(t.setupWizardReload(), m_loadFailedBanner);
    reload->setObjectName(QStringLiteral("setup-wizard-reload"));
    reload->setProperty(variant::property, variant::outlined);
    // Clicks are ignored while a load is running, so two loads do not fill the same fields side by
    // side.
    connect(reload, &QPushButton::clicked, this, [self] {
        if (!self || self->m_loading)
            return;
        auto task = self->reload();
        startDetached(std::move(task), "[SetupWizard] reload");
    });
    failedRow->addWidget(reload, 0, Qt::AlignVCenter);
    m_loadFailedBanner->hide();
    column->addWidget(m_loadFailedBanner);

    auto* segments = new QHBoxLayout();
    segments->setSpacing(6);
    for (int i = 0; i < kSteps; ++i) {
        auto* segment = new QFrame(wizard);
        segment->setObjectName(QStringLiteral("setup-wizard-segment-%1").arg(i));
        segment->setFixedHeight(6);
        segments->addWidget(segment, 1);
        m_segments.append(segment);
    }
    column->addLayout(segments);

    m_stepCard = wizardCard(QStringLiteral("setup-wizard-step-card"), wizard);
    auto* cardRow = new QHBoxLayout(m_stepCard);
    cardRow->setContentsMargins(14, 10, 14, 10);
    cardRow->setSpacing(12);
    m_stepIcon = new QLabel(m_stepCard);
    m_stepIcon->setFixedSize(40, 40);
    m_stepIcon->setAlignment(Qt::AlignCenter);
    cardRow->addWidget(m_stepIcon);
    m_stepTitle = wizardLabel(QString(), textRole::title, m_stepCard);
    m_stepTitle->setObjectName(QStringLiteral("setup-wizard-step-title"));
    cardRow->addWidget(m_stepTitle, 1);
    m_stepNumber = new QLabel(m_stepCard);
    m_stepNumber->setFixedSize(30, 30);
    m_stepNumber->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 30 pixel side, which turns the square label into a circle.
    // Change both together.
    m_stepNumber->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 15px; font-weight: 700; }")
                                    .arg(accent.name()));
    cardRow->addWidget(m_stepNumber);
    column->addWidget(m_stepCard);

    m_pager = new QStackedWidget(wizard);
    m_pager->setObjectName(QStringLiteral("setup-wizard-pages"));
    // The order of these calls sets the step numbers, because m_step is used directly as the index
    // of the page. The StepLook table in renderChrome() has to list the steps in the same order.
    m_pager->addWidget(buildPage0());
    m_pager->addWidget(buildPage1());
    m_pager->addWidget(buildPage2());
    m_pager->addWidget(buildPage3());
    m_pager->addWidget(buildPage4());
    column->addWidget(m_pager, 1);

    m_next = new QPushButton(wizard);
    m_next->setObjectName(QStringLiteral("setup-wizard-next"));
    m_next->setProperty(variant::property, variant::filled);
    m_next->setMinimumHeight(48);
    // The ring sits inside the button itself. While it shows, renderChrome() blanks the button's
    // text and icon so that they do not overlap.
    auto* nextLayout = new QHBoxLayout(m_next);
    nextLayout->setContentsMargins(0, 0, 0, 0);
    m_nextRing = new ProgressRing(22, 3, Qt::white, m_next);
    nextLayout->addWidget(m_nextRing, 0, Qt::AlignCenter);
    connect(m_next, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        auto task = self->nextStep();
        startDetached(std::move(task), "[SetupWizard] next");
    });
    column->addWidget(m_next);
    m_top->addWidget(outer);
    m_top->setCurrentIndex(0);
    renderChrome();
}

// Repaints the header, progress segments, step card and next button from m_step, m_loading,
// m_loadFailed and m_completing. Call it after changing one of them. It changes none of them and
// does not switch the page in m_pager; goToStep() does that.
void SetupWizardScreen::renderChrome()
{
    const auto& t = m_scope.l10n;
    m_top->setCurrentIndex(m_loading ? 0 : 1);
    m_back->setVisible(m_step > 0);
    m_counter->setText(QStringLiteral("%1 / %2").arg(m_step + 1).arg(kSteps));
    // After a failed load neither button writes: the banner offers to load again.
    m_loadFailedBanner->setVisible(m_loadFailed);
    m_skip->setEnabled(!m_completing && !m_loadFailed);
    for (int i = 0; i < m_segments.size(); ++i) {
        // The current step counts as filled: with m_step at 2, segments 0, 1 and 2 are solid, 3
        // and 4 are faint, and the counter reads "3 / 5".
        const bool solid = i <= m_step;
        m_segments.at(i)->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 3px; }")
                                            .arg(solid ? accent.name() : diagnosticsRgba(accent, 0.2)));
        m_segments.at(i)->setProperty("solid", solid);
    }
    struct StepLook {
        MaterialIcon icon;
        QString title;
    };
    // Indexed by m_step without a bounds check, which is why goToStep() clamps the step first.
    const StepLook steps[kSteps] = {{MaterialIcon::storefront, t.stepStore()},
                                    {MaterialIcon::tune, t.stepPolicies()},
                                    {MaterialIcon::print, t.printerTitle()},
                                    {MaterialIcon::router, t.localNetwork()},
                                    {MaterialIcon::backup, t.settingsBackupTitle()}};
    const StepLook& look = steps[m_step];
    m_stepIcon->setPixmap(makeIcon(look.icon, accent, 24).pixmap(24, 24));
    m_stepIcon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }").arg(diagnosticsRgba(accent, 0.12)));
    m_stepTitle->setText(look.title);
    m_stepNumber->setText(QString::number(m_step + 1));

    const bool last = m_step == kSteps - 1;
    m_next->setEnabled(!m_completing && !m_loadFailed);
    m_next->setText(m_completing ? QString() : last ? t.completeSetup() : t.continueButton());
    m_next->setIcon(m_completing ? QIcon() : makeIcon(last ? MaterialIcon::check : MaterialIcon::arrowForward, Qt::white, 20));
    // In a right-to-left button the icon follows the text, so the arrow of the continue button
    // points away from its label. On the last step the check mark stands before the text.
    m_next->setLayoutDirection(last ? Qt::LeftToRight : Qt::RightToLeft);
    // The empty sheet matters when stepping back from the last step: without it the button would
    // stay green.
    m_next->setStyleSheet(last ? QStringLiteral("#setup-wizard-next { background: %1; border-color: %1; }").arg(doneGreen.name())
                               : QString());
    m_nextRing->setVisible(m_completing);
}

// Changes the step without saving; nextStep() has already saved by the time it calls this. m_step
// must be set before renderChrome(), which reads it. The clamp keeps a step outside the range on
// the first or last page.
void SetupWizardScreen::goToStep(int step, bool forward)
{
    m_step = std::clamp(step, 0, kSteps - 1);
    renderChrome();
    m_pager->setCurrentIndex(m_step);
    QWidget* page = m_pager->currentWidget();
    const int width = m_pager->width();
    // The new page slides in from the side it comes from; the step card slides in and fades in.
    const QPoint rest = page->pos();
    // The animated value is an offset from the page's resting position. In a pager 720 pixels
    // wide, going forward moves it from 720 to 0, so the page enters from the right; going back
    // runs from -720 to 0 and enters from the left.
    const int from = forward ? width : -width;
    QPointer<QWidget> guard(page);
    animations::run(page, forward ? 400 : 350, forward ? QEasingCurve::InOutCubic : QEasingCurve::InOutQuad, from, 0,
                    [guard, rest](double x) {
                        if (guard)
                            guard->move(rest.x() + int(x), rest.y());
                    });
    auto* effect = new QGraphicsOpacityEffect(m_stepCard);
    m_stepCard->setGraphicsEffect(effect);
    QPointer<QWidget> card(m_stepCard);
    animations::run(m_stepCard, 300, QEasingCurve::OutCubic, 0, 1,
                    [effect, card](double v) {
                        if (card)
                            effect->setOpacity(v);
                    },
                    [card] {
                        if (card)
                            card->setGraphicsEffect(nullptr);
                    });
}

// ---- Flow -----------------------------------------------------------------------------------------------

QCoro::Task<> SetupWizardScreen::load()
{
    // The reads share one try block, so the first failure skips those after it and leaves their
    // fields as they were. The failure is kept in m_loadFailed, which blocks saving until a later
    // load succeeds. Success and failure both reach the rendering at the end, so the spinner goes
    // away either way.
    QPointer<SetupWizardScreen> self(this);
    AppState* state = &m_scope.state;
    bool failed = false;
    try {
        const setup::WizardStoredTexts texts = setup::readWizardTexts(m_scope.store);
        m_storeName->setText(texts.storeName);
        m_storePhone->setText(texts.storePhone);
        m_storeAddress->setText(texts.storeAddress);
        m_receiptWidth->setText(texts.receiptWidth);
        m_serverPort->setText(texts.serverPort);
        // With no PIN store the PIN field is simply left alone and the load goes on; this does not
        // count as a failure.
        if (auto pins = m_deps.pinStore()) {
            auto read = pins->readPin();
            const QString pin = co_await std::move(read);
            if (!self)
                co_return;
            m_serverPin->setText(pin);
        }
        m_linkedEmail = m_deps.linkedEmail();
        m_retentionHours = state->closedOrdersRetentionHours();
        m_feeMode = state->serviceFeeMode();
        m_globalPercent = state->globalServiceFeePercent();
        m_globalField->setText(setup::formatPercent(m_globalPercent, true));
        const setup::PerTypeTexts perType = setup::perTypeTexts(state->serviceFeeByType());
        m_tableFee->setText(perType.table);
        m_counterFee->setText(perType.counter);
        m_deliveryFee->setText(perType.delivery);
        // A stored name that is blank or only spaces is treated as no choice, so the "no printer"
        // button shows as selected instead of a printer that cannot match any row.
        m_selectedPrinter = m_scope.store.getString(setup::wizardkeys::receiptPrinter);
        if (m_selectedPrinter && m_selectedPrinter->trimmed().isEmpty())
            m_selectedPrinter.reset();
    } catch (...) {
        failed = true;
        const QString error = errorText(std::current_exception());
        qWarning().noquote() << "[SetupWizard] Falha ao carregar:" << error;
        // The exception can come out of the awaited PIN read after the screen has gone, so the
        // message needs this test even inside the handler.
        if (self)
            showSnackbar(self, SnackbarRequest(m_scope.l10n.uiErroCarregarDetalhes()).withTone(SnackbarTone::red));
    }
    if (!self)
        co_return;
    // Assigned on success too: this is what takes the banner away and enables the buttons again
    // after a reload that worked.
    m_loadFailed = failed;
    m_loading = false;
    renderChrome();
    renderFee();
    renderRetention();
    renderPrinter();
    renderAccount();
    // Started detached, so a slow printer listing does not hold back load() or reload(). If a scan
    // is already running, this one returns at once.
    auto scan = scanPrinters();
    startDetached(std::move(scan), "[SetupWizard] scan");
}

// Runs load() again behind the spinner. Setting m_loading first also makes saveCurrentState()
// refuse to write in the meantime. What was typed since the last load is replaced by the stored
// values as they are read.
QCoro::Task<> SetupWizardScreen::reload()
{
    m_loading = true;
    renderChrome();
    auto loading = load();
    co_await std::move(loading);
}

// Returns true only when every write went through. The writes run in a fixed order: preferences,
// PIN, fee configuration, retention. They are separate steps, so if the PIN write throws, the
// preferences are already committed while the fee and retention are not yet written. A refusal
// because of loading shows no message; a bad fee or an exception does.
QCoro::Task<bool> SetupWizardScreen::saveCurrentState()
{
    // Values that did not load are never written over the stored ones.
    if (m_loadFailed || m_loading)
        co_return false;
    QPointer<SetupWizardScreen> self(this);
    AppState* state = &m_scope.state;
    const AppLocalizations* t = &m_scope.l10n;
    {
        // The fee is edited on the second step but checked on every save, whichever step is
        // showing. The three texts are positional: table, counter, delivery.
        const setup::ServiceFeeUpdate fee = setup::serviceFeeUpdate(
            m_feeMode, m_globalPercent, {m_tableFee->text(), m_counterFee->text(), m_deliveryFee->text()});
        if (!settings::isServiceFeeConfig(fee.globalPercent, fee.byType)) {
            // Nothing of the step is saved: the wizard stays where the fee can be mended.
            showSnackbar(this, SnackbarRequest(t->serviceFeePercentOutOfRange()).withTone(SnackbarTone::orange));
            co_return false;
        }
    }
    bool ok = true;
    try {
        // The six keys land together, so a failed save never stops half-way through them.
        PreferenceBatch batch;
        // The values are positional: name, phone, address, printer, receipt width, port. The texts
        // are handed over exactly as they stand in the fields, and an empty m_selectedPrinter
        // means that no printer was chosen.
        setup::addWizardPreferences(batch, {m_storeName->text(), m_storePhone->text(), m_storeAddress->text(), m_selectedPrinter,
                                            m_receiptWidth->text(), m_serverPort->text()});
        m_scope.store.commit(batch);
        // The PIN lives in the protected store, never among the preferences.
        if (auto pins = m_deps.pinStore()) {
            // Spaces around the PIN are dropped on writing, so " 1234 " is stored as "1234" while
            // the field keeps what was typed. An empty field writes an empty PIN.
            auto write = pins->writePin(m_serverPin->text().trimmed());
            co_await std::move(write);
            if (!self)
                co_return false;
        }
        // Reads the widgets again, which is only possible because the test after the PIN write has
        // shown that the screen still exists.
        const setup::ServiceFeeUpdate fee = setup::serviceFeeUpdate(
            m_feeMode, m_globalPercent, {m_tableFee->text(), m_counterFee->text(), m_deliveryFee->text()});
        auto update = state->updateServiceFeeConfig(fee.byType, fee.globalPercent, fee.mode);
        co_await std::move(update);
        if (!self)
            co_return false;
        state->setClosedOrdersRetentionHours(m_retentionHours);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        qWarning().noquote() << "[SetupWizard] Falha ao salvar:" << error;
        // The exception ends here. Callers see only the false result and do not need a handler of
        // their own for the save.
        ok = false;
        if (self)
            showSnackbar(self, SnackbarRequest(t->uiErroSalvar(error)).withTone(SnackbarTone::red));
    }
    // Counts attempts that reached the writing stage, including those that failed with an
    // exception. Saves turned away earlier, by the load state or the fee check, are not counted.
    if (self)
        ++m_savesFinished;
    co_return ok;
}

// On the last step completeWizard() does its own save, so this one must not save first. On the
// other steps the wizard moves on only after a successful save; otherwise it stays where it is,
// with the entries still in the fields.
QCoro::Task<> SetupWizardScreen::nextStep()
{
    if (m_step == kSteps - 1) {
        auto complete = completeWizard();
        co_await std::move(complete);
        co_return;
    }
    QPointer<SetupWizardScreen> self(this);
    auto save = saveCurrentState();
    const bool saved = co_await std::move(save);
    if (!self || !saved)
        co_return;
    goToStep(m_step + 1, true);
}

// Going back saves nothing and loses nothing: the entries remain in their widgets and are written
// by the next save.
void SetupWizardScreen::prevStep()
{
    if (m_step == 0)
        return;
    goToStep(m_step - 1, false);
}

// The common end of the skip button and the last step. m_completing turns away a second call while
// the first is waiting, and also disables both buttons and shows the ring. The setup is marked as
// completed only after the save succeeded, and the page closes only if the marking succeeded too.
QCoro::Task<> SetupWizardScreen::completeWizard()
{
    if (m_completing)
        co_return;
    QPointer<SetupWizardScreen> self(this);
    AppState* state = &m_scope.state;
    const AppLocalizations* t = &m_scope.l10n;
    m_completing = true;
    renderChrome();
    auto save = saveCurrentState();
    bool done = co_await std::move(save);
    if (!self)
        co_return;
    if (done) {
        try {
            auto mark = state->markSetupWizardCompleted();
            co_await std::move(mark);
        } catch (...) {
            const QString error = errorText(std::current_exception());
            qWarning().noquote() << "[SetupWizard] Falha ao concluir:" << error;
            done = false;
            if (self)
                showSnackbar(self, SnackbarRequest(t->uiErroSalvar(error)).withTone(SnackbarTone::red));
        }
    }
    if (!self)
        co_return;
    // Cleared before the result is looked at, so that after a failure the buttons work again and
    // the operator can retry.
    m_completing = false;
    renderChrome();
    if (!done)
        co_return;
    // Emitted before the page is popped, so directly connected listeners run while the wizard is
    // still in place.
    Q_EMIT completed();
    closePage();
}

// Pops only when the wizard sits inside the navigator's top page; otherwise the pop would remove
// some other page opened above it. Without a navigator nothing is closed, and the completed signal
// is the only sign of the end.
void SetupWizardScreen::closePage()
{
    PageNavigator* navigator = PageNavigator::find(this);
    if (navigator && navigator->topPage() && navigator->topPage()->isAncestorOf(this))
        navigator->pop();
}

// ---- Pages ----------------------------------------------------------------------------------------------

QWidget* SetupWizardScreen::infoBanner(MaterialIcon icon, const QString& text, QWidget* parent)
{
    // The object name is the same for every banner, and the policies page holds two of them, so
    // the name alone does not identify one. It serves the selector, which keeps the border off the
    // label inside.
    auto* banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("setup-banner"));
    banner->setStyleSheet(QStringLiteral("#setup-banner { background: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(diagnosticsRgba(accent, 0.06), diagnosticsRgba(accent, 0.18)));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new IconLabel(icon, 22, accent, banner), 0, Qt::AlignTop);
    auto* label = wizardLabel(text, textRole::body, banner);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(label, 1);
    return banner;
}

// Adds a caption and a field to the given column and returns the field for the caller to keep. The
// parent should be the widget that carries the column. No validation is attached here; a page that
// needs some adds it to the returned field, as is done for the phone.
QLineEdit* SetupWizardScreen::inputField(const QString& name, const QString& label, MaterialIcon icon, QWidget* parent,
                                         QVBoxLayout* into)
{
    auto* caption = wizardLabel(label, textRole::caption, parent);
    into->addWidget(caption);
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->addAction(makeIcon(icon, theme::mutedText, 20), QLineEdit::LeadingPosition);
    field->setMinimumHeight(44);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 10px; padding: 0 8px; }"
                                        "QLineEdit:focus { border: 2px solid %2; }")
                             .arg(theme::outline.name(), accent.name()));
    into->addWidget(field);
    return field;
}

namespace wizardui {

// A page: a scrolling column.
QVBoxLayout* pageColumn(QWidget* page)
{
    // Returns the inner column, not the page's own layout. Callers get the scrolled widget through
    // column->parentWidget() and use it as the parent of what they add; the page is only the frame
    // around the scroll area.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    // Lets the content grow to the size of the viewport. The stretch that each page adds at its
    // end then takes up the spare height, keeping the fields at the top, and scrolling starts only
    // when the content is taller.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("setup-page-content"));
    content->setStyleSheet(QStringLiteral("#setup-page-content { background: %1; }").arg(theme::pageBackground.name()));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(2, 4, 2, 12);
    column->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

} // namespace wizardui

QWidget* SetupWizardScreen::buildPage0()
{
    const auto& t = m_scope.l10n;
    // Created without a parent, like the other pages: adding it to m_pager in buildChrome() gives
    // it one, and with that an owner.
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("setup-page-store"));
    auto* column = pageColumn(page);
    QWidget* content = column->parentWidget();
    column->addWidget(infoBanner(MaterialIcon::storefront, t.setupStoreInfoBanner(), content));
    m_storeName = inputField(QStringLiteral("setup-store-name"), t.storeName(), MaterialIcon::store, content, column);
    m_storePhone = inputField(QStringLiteral("setup-store-phone"), t.storePhone(), MaterialIcon::phone, content, column);
    applyPhoneMask(m_storePhone);
    m_storeAddress = inputField(QStringLiteral("setup-store-address"), t.storeAddress(), MaterialIcon::place, content, column);
    column->addStretch(1);
    return page;
}

// The mode and icon are stored on the button, so renderFee() can restyle any chip without a
// separate table. The chip is not checkable: a click only changes m_feeMode, and the selected look
// is derived from that. Nothing is stored until the next save.
QPushButton* SetupWizardScreen::feeChip(const QString& name, MaterialIcon icon, const QString& label, ServiceFeeMode mode,
                                        QWidget* parent)
{
    auto* chip = new QPushButton(label, parent);
    chip->setObjectName(name);
    chip->setProperty("feeMode", int(mode));
    chip->setProperty("feeIcon", int(icon));
    chip->setMinimumHeight(44);
    chip->setCursor(Qt::PointingHandCursor);
    QPointer<SetupWizardScreen> self(this);
    connect(chip, &QPushButton::clicked, this, [self, mode] {
        if (!self)
            return;
        self->m_feeMode = mode;
        self->renderFee();
    });
    return chip;
}

// These three fields have no mirror in a member, unlike the global percentage. Their texts are
// read straight from the widgets on each save, whichever fee mode is selected.
QWidget* SetupWizardScreen::buildPerTypeFields(QWidget* parent)
{
    const auto& t = m_scope.l10n;
    auto* card = wizardCard(QStringLiteral("setup-fee-per-type"), parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addWidget(wizardLabel(t.uiTaxaTipoPedido(), textRole::subtitle, card));
    auto field = [&](const QString& name) {
        auto* edit = new QLineEdit(card);
        edit->setObjectName(name);
        // The zero is only a placeholder: an untouched field still returns an empty text, and it
        // is that text which goes to setup::serviceFeeUpdate().
        edit->setPlaceholderText(QStringLiteral("0"));
        edit->setMaximumWidth(140);
        edit->setMinimumHeight(38);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return edit;
    };
    m_tableFee = field(QStringLiteral("setup-fee-table"));
    m_counterFee = field(QStringLiteral("setup-fee-counter"));
    m_deliveryFee = field(QStringLiteral("setup-fee-delivery"));
    perTypeRow(column, t.table(), m_tableFee);
    perTypeRow(column, t.counter(), m_counterFee);
    perTypeRow(column, t.delivery(), m_deliveryFee);
    auto* note = wizardLabel(t.uiCadaTipoTeraSuaPropriaTaxaAplicadaFecharPedido(), textRole::caption, card);
    note->setWordWrap(true);
    column->addWidget(note);
    return card;
}

// The labels take the field's parent as their own, so the field must already have one when this is
// called.
void SetupWizardScreen::perTypeRow(QVBoxLayout* into, const QString& label, QLineEdit* field)
{
    auto* row = new QHBoxLayout();
    row->addWidget(wizardLabel(label, textRole::body, field->parentWidget()), 1);
    row->addWidget(field);
    row->addWidget(wizardLabel(QStringLiteral("%"), textRole::body, field->parentWidget()));
    into->addLayout(row);
}

QWidget* SetupWizardScreen::buildPage1()
{
    const auto& t = m_scope.l10n;
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("setup-page-policies"));
    auto* column = pageColumn(page);
    QWidget* content = column->parentWidget();
    column->addWidget(infoBanner(MaterialIcon::percent, t.setupServiceFeeBanner(), content));
    column->addWidget(wizardLabel(t.serviceFee(), textRole::subtitle, content));
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    m_feeChips = {feeChip(QStringLiteral("setup-fee-none"), MaterialIcon::moneyOff, t.noServiceFeeOption(), ServiceFeeMode::none, content),
                  feeChip(QStringLiteral("setup-fee-global"), MaterialIcon::percent, t.globalFeeOption(), ServiceFeeMode::global, content),
                  feeChip(QStringLiteral("setup-fee-by-type"), MaterialIcon::viewList, t.feeByTypeOption(), ServiceFeeMode::porTipo, content)};
    for (auto* chip : m_feeChips)
        chips->addWidget(chip, 1);
    column->addLayout(chips);

    // Both fee blocks are created here and renderFee() shows at most one of them, so switching
    // modes back and forth keeps what was typed in each.
    m_feeGlobal = new QWidget(content);
    auto* globalColumn = new QVBoxLayout(m_feeGlobal);
    globalColumn->setContentsMargins(0, 0, 0, 0);
    m_globalField = inputField(QStringLiteral("setup-fee-global-percent"), t.globalFeePercentLabel(), MaterialIcon::percent, m_feeGlobal,
                               globalColumn);
    QPointer<SetupWizardScreen> self(this);
    // textEdited fires for typing but not for setText(). The text that load() puts in therefore
    // does not come back through parsePercent(), which could replace the stored number with its
    // displayed form.
    connect(m_globalField, &QLineEdit::textEdited, this, [self](const QString& text) {
        if (self)
            self->m_globalPercent = setup::parsePercent(text);
    });
    column->addWidget(m_feeGlobal);
    m_feePerType = buildPerTypeFields(content);
    column->addWidget(m_feePerType);

    column->addWidget(infoBanner(MaterialIcon::schedule, t.setupClosedOrdersRetentionBanner(), content));
    auto* retention = wizardCard(QStringLiteral("setup-retention-card"), content);
    auto* retentionColumn = new QVBoxLayout(retention);
    retentionColumn->setContentsMargins(16, 12, 16, 12);
    auto* line = new QHBoxLayout();
    m_retentionLabel = wizardLabel(QString(), textRole::body, retention);
    m_retentionLabel->setObjectName(QStringLiteral("setup-retention-label"));
    line->addWidget(m_retentionLabel, 1);
    m_retentionPill = new QLabel(retention);
    m_retentionPill->setObjectName(QStringLiteral("setup-retention-pill"));
    m_retentionPill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 10px;"
                                                  " font-weight: 700; }")
                                       .arg(diagnosticsRgba(accent, 0.12), accent.name()));
    line->addWidget(m_retentionPill);
    retentionColumn->addLayout(line);
    m_retentionSlider = new QSlider(Qt::Horizontal, retention);
    m_retentionSlider->setObjectName(QStringLiteral("setup-retention-slider"));
    // Hours, from 1 to 24. renderRetention() clamps to the same bounds, so change them together.
    m_retentionSlider->setRange(1, 24);
    m_retentionSlider->setSingleStep(1);
    m_retentionSlider->setPageStep(1);
    // Reached by user movement only, since renderRetention() blocks the slider's signals while it
    // sets the position. That also keeps the call below from looping back here.
    connect(m_retentionSlider, &QSlider::valueChanged, this, [self](int value) {
        if (!self)
            return;
        self->m_retentionHours = value;
        self->renderRetention();
    });
    retentionColumn->addWidget(m_retentionSlider);
    column->addWidget(retention);
    column->addStretch(1);
    return page;
}

// Brings the chips and the two fee blocks in line with m_feeMode. The global mode shows the single
// percentage, the per-type mode shows the three fields, and the mode without a fee shows neither.
void SetupWizardScreen::renderFee()
{
    for (auto* chip : m_feeChips) {
        const bool selected = chip->property("feeMode").toInt() == int(m_feeMode);
        const auto icon = MaterialIcon(char16_t(chip->property("feeIcon").toInt()));
        chip->setIcon(makeIcon(icon, selected ? Qt::white : accent, 18));
        chip->setProperty("selected", selected);
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700;"
                                                      " border: 1px solid %1; border-radius: 12px; }")
                                           .arg(accent.name())
                                     : QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2;"
                                                      " border-radius: 12px; }")
                                           .arg(theme::onSurface.name(), theme::border.name()));
    }
    // Must be read before the visibility changes below, because only a block that was not there
    // before fades in. isVisibleTo() also takes the ancestors below the screen into account, so
    // both values are false while another step is showing.
    const bool wasGlobal = m_feeGlobal->isVisibleTo(this);
    const bool wasPerType = m_feePerType->isVisibleTo(this);
    m_feeGlobal->setVisible(m_feeMode == ServiceFeeMode::global);
    m_feePerType->setVisible(m_feeMode == ServiceFeeMode::porTipo);
    QWidget* shown = m_feeMode == ServiceFeeMode::global ? m_feeGlobal : m_feeMode == ServiceFeeMode::porTipo ? m_feePerType : nullptr;
    // Clicking the chip that is already selected finds its block visible and leaves it still.
    // Without a fee there is no block to fade.
    if (shown && !(shown == m_feeGlobal ? wasGlobal : wasPerType)) {
        auto* effect = new QGraphicsOpacityEffect(shown);
        shown->setGraphicsEffect(effect);
        QPointer<QWidget> guard(shown);
        animations::run(shown, 220, QEasingCurve::OutCubic, 0, 1,
                        [effect, guard](double v) {
                            if (guard)
                                effect->setOpacity(v);
                        },
                        [guard] {
                            if (guard)
                                guard->setGraphicsEffect(nullptr);
                        });
    }
}

void SetupWizardScreen::renderRetention()
{
    const auto& t = m_scope.l10n;
    m_retentionLabel->setText(setup::retentionLabel(t.closedOrdersVisibleFor(m_retentionHours), m_retentionHours));
    m_retentionPill->setText(t.uiH2(m_retentionHours));
    // A stored value above the slider's range keeps the slider at its end and is saved back unchanged.
    const QSignalBlocker block(m_retentionSlider);
    // With 48 hours stored, the label and pill say 48 and the slider stands at 24. If signals were
    // not blocked, moving the slider to 24 would run its handler and overwrite m_retentionHours. A
    // stored 0 likewise puts the slider at 1 without changing the value.
    m_retentionSlider->setValue(std::clamp(m_retentionHours, 1, 24));
}

QWidget* SetupWizardScreen::buildPage2()
{
    const auto& t = m_scope.l10n;
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("setup-page-printer"));
    auto* column = pageColumn(page);
    QWidget* content = column->parentWidget();
    column->addWidget(infoBanner(MaterialIcon::print, t.setupPrinterInfoBanner(), content));
    auto* card = wizardCard(QStringLiteral("setup-printer-card"), content);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 10, 16, 12);
    cardColumn->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->addWidget(new IconLabel(MaterialIcon::print, 20, accent, card));
    header->addWidget(wizardLabel(t.selectPrinter(), textRole::subtitle, card), 1);
    // Holds the refresh button and the ring in the same place in the header; renderPrinter() shows
    // exactly one of them, depending on m_scanning.
    m_printerRefreshSlot = new QWidget(card);
    auto* slot = new QHBoxLayout(m_printerRefreshSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    m_printerRefresh = new QToolButton(m_printerRefreshSlot);
    m_printerRefresh->setObjectName(QStringLiteral("setup-printer-refresh"));
    m_printerRefresh->setProperty(variant::property, variant::icon);
    m_printerRefresh->setIcon(makeIcon(MaterialIcon::refresh, accent, 20));
    m_printerRefresh->setToolTip(t.refreshDevices());
    QPointer<SetupWizardScreen> self(this);
    connect(m_printerRefresh, &QToolButton::clicked, this, [self] {
        if (!self)
            return;
        auto task = self->scanPrinters();
        startDetached(std::move(task), "[SetupWizard] scan");
    });
    slot->addWidget(m_printerRefresh);
    m_printerRing = new ProgressRing(20, 3, accent, m_printerRefreshSlot);
    slot->addWidget(m_printerRing);
    header->addWidget(m_printerRefreshSlot);
    cardColumn->addLayout(header);
    cardColumn->addWidget(makeDivider(card));
    auto* body = new QWidget(card);
    // This inner column is emptied and refilled by renderPrinter(). Anything that should survive a
    // repaint belongs outside it, like the header above and the "no printer" button below.
    m_printerBody = new QVBoxLayout(body);
    m_printerBody->setContentsMargins(0, 0, 0, 0);
    m_printerBody->setSpacing(0);
    cardColumn->addWidget(body);
    column->addWidget(card);

    m_noPrinter = new QPushButton(t.skipPrinter(), content);
    m_noPrinter->setObjectName(QStringLiteral("setup-printer-none"));
    m_noPrinter->setMinimumHeight(44);
    connect(m_noPrinter, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        self->m_selectedPrinter.reset();
        self->renderPrinter();
    });
    column->addWidget(m_noPrinter);
    m_receiptWidth = inputField(QStringLiteral("setup-receipt-width"), t.receiptWidth(), MaterialIcon::receipt, content, column);
    column->addStretch(1);
    return page;
}

// Rebuilds the list from m_scanning, m_printers, m_scanMessage and m_selectedPrinter. It shows one
// of three things: the scanning row, a message when there are no printers, or one row per printer.
// The "no printer" button lives outside the list, so it is restyled at the end instead of being
// created again.
void SetupWizardScreen::renderPrinter()
{
    const auto& t = m_scope.l10n;
    m_printerRefresh->setVisible(!m_scanning);
    m_printerRing->setVisible(m_scanning);
    clearLayout(m_printerBody);
    QWidget* body = m_printerBody->parentWidget();
    QPointer<SetupWizardScreen> self(this);
    if (m_scanning) {
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("setup-printer-scanning"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->addWidget(new ProgressRing(20, 3, accent, row));
        layout->addWidget(wizardLabel(t.scanningDevices(), textRole::body, row), 1);
        m_printerBody->addWidget(row);
    } else if (m_printers.isEmpty()) {
        auto* box = new QWidget(body);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(8);
        layout->addWidget(new IconLabel(MaterialIcon::print, 32, theme::mutedText, box), 0, Qt::AlignHCenter);
        // The general text stands in until a scan has left a message of its own.
        auto* message = wizardLabel(m_scanMessage.value_or(t.noPairedDevices()), textRole::body, box);
        message->setObjectName(QStringLiteral("setup-printer-message"));
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        layout->addWidget(message);
        m_printerBody->addWidget(box);
    } else {
        for (int i = 0; i < m_printers.size(); ++i) {
            // A copy, because the click handler below keeps it and a later scan replaces
            // m_printers.
            const SystemPrinter printer = m_printers.at(i);
            if (i > 0)
                m_printerBody->addWidget(makeDivider(body));
            // Matched by id. When the chosen printer is missing from the list, no row is marked,
            // yet the choice remains and the "no printer" button stays unselected.
            const bool selected = m_selectedPrinter && *m_selectedPrinter == printer.id;
            auto* row = new QPushButton(body);
            row->setObjectName(QStringLiteral("setup-printer-device-%1").arg(i));
            row->setProperty("selected", selected);
            // An unavailable printer cannot be picked, but its row can still appear as selected if
            // it was chosen earlier.
            row->setEnabled(printer.isAvailable);
            row->setCursor(Qt::PointingHandCursor);
            row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; text-align: left; }")
                                   .arg(selected ? diagnosticsRgba(accent, 0.08) : QStringLiteral("transparent")));
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(8, 8, 8, 8);
            layout->setSpacing(10);
            layout->addWidget(new IconLabel(selected ? MaterialIcon::radioButtonChecked : MaterialIcon::radioButtonUnchecked, 20,
                                            selected ? accent : theme::mutedText, row));
            auto* texts = new QVBoxLayout();
            texts->setSpacing(0);
            // Both notes can apply: a default printer that is unavailable gets its title, then the
            // default note, then the unavailable note, each in its own brackets.
            QString name = setup::printerTitle(printer);
            if (printer.isDefault)
                name += QStringLiteral(" (") + t.desktopPrinterDefault() + u')';
            if (!printer.isAvailable)
                name += QStringLiteral(" (") + t.setupPrinterUnavailable() + u')';
            auto* title = new ElidedLabel(name, row);
            title->setTextFormat(Qt::PlainText);
            title->setObjectName(row->objectName() + QStringLiteral("-title"));
            // Mouse events pass through the text to the row, so a click on the name chooses the
            // printer like a click beside it.
            title->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(title);
            if (const auto subtitle = setup::printerSubtitle(printer)) {
                auto* sub = wizardLabel(*subtitle, textRole::caption, row);
                sub->setObjectName(row->objectName() + QStringLiteral("-address"));
                sub->setAttribute(Qt::WA_TransparentForMouseEvents);
                texts->addWidget(sub);
            }
            layout->addLayout(texts, 1);
            if (selected)
                layout->addWidget(new IconLabel(MaterialIcon::check, 20, accent, row));
            // A push button takes its size hint from its own text and icon, which are empty here,
            // and not from a layout placed inside it. Without this minimum the two lines of text
            // could be cut off.
            row->setMinimumHeight(layout->sizeHint().height());
            connect(row, &QPushButton::clicked, this, [self, printer] {
                if (!self)
                    return;
                self->m_selectedPrinter = printer.id;
                self->renderPrinter();
            });
            m_printerBody->addWidget(row);
        }
    }
    const bool none = !m_selectedPrinter.has_value();
    m_noPrinter->setProperty("selected", none);
    m_noPrinter->setIcon(makeIcon(none ? MaterialIcon::radioButtonChecked : MaterialIcon::radioButtonUnchecked,
                                  none ? accent : theme::mutedText, 20));
    m_noPrinter->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px;"
                                              " text-align: left; padding-left: 12px; }")
                                   .arg(none ? diagnosticsRgba(accent, 0.08) : QStringLiteral("white"),
                                        none ? diagnosticsRgba(accent, 0.4) : theme::border.name()));
}

// Lists the printers, one scan at a time: a call made during a scan returns without doing
// anything. The list is repainted at the start, to show the progress, and again at the end. An
// error is logged and turned into a message in the list, not passed on.
QCoro::Task<> SetupWizardScreen::scanPrinters()
{
    QPointer<SetupWizardScreen> self(this);
    if (m_scanning)
        co_return;
    m_scanning = true;
    // Forgets the message of the previous scan; otherwise an old failure could still be shown
    // after a scan that has none to report.
    m_scanMessage.reset();
    renderPrinter();
    // Stays without a value if the listing throws, which is not the same as an empty list. That
    // difference lets printerScanOutcome() tell a failed listing from a computer with no printers.
    std::optional<QList<SystemPrinter>> listed;
    try {
        // The service is a local of the coroutine, so it lives on through the wait below even if
        // the screen is closed meanwhile.
        PrintService service(printing());
        auto listing = service.availablePrinters();
        listed = co_await std::move(listing);
    } catch (...) {
        qWarning().noquote() << "[SetupWizard] Falha ao listar impressoras:" << errorText(std::current_exception());
    }
    if (!self)
        co_return;
    const auto& t = m_scope.l10n;
    // A scan never changes the chosen printer.
    const setup::PrinterScanOutcome outcome = setup::printerScanOutcome(listed);
    m_printers = outcome.printers;
    switch (outcome.message) {
    case setup::ScanMessage::none:
        break;
    case setup::ScanMessage::noPrinterInstalled:
        m_scanMessage = t.printerNoPairedFoundMessage();
        break;
    case setup::ScanMessage::fetchFailed:
        m_scanMessage = t.printerFetchFailedMessage();
        break;
    }
    // Must be cleared before the repaint, or renderPrinter() would draw the scanning row again and
    // hide the result.
    m_scanning = false;
    renderPrinter();
}

// The two fields part ways on saving: the port goes with the preferences and the PIN to the PIN
// store. When there is no such store, the PIN field is neither filled nor written.
QWidget* SetupWizardScreen::buildPage3()
{
    const auto& t = m_scope.l10n;
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("setup-page-network"));
    auto* column = pageColumn(page);
    QWidget* content = column->parentWidget();
    column->addWidget(infoBanner(MaterialIcon::router, t.setupWaiterModeInfoBanner(), content));
    m_serverPort = inputField(QStringLiteral("setup-server-port"), t.serverPort(), MaterialIcon::dns, content, column);
    m_serverPin = inputField(QStringLiteral("setup-server-pin"), t.connectionPin(), MaterialIcon::lockOutline, content, column);
    column->addStretch(1);
    return page;
}

// Linking an account takes effect by itself through linkGoogleAccount() and is no part of
// saveCurrentState(), so this step adds nothing to a save. The card's layout is refilled by
// renderAccount(), while the link button stays outside it and is only updated.
QWidget* SetupWizardScreen::buildPage4()
{
    const auto& t = m_scope.l10n;
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("setup-page-backup"));
    auto* column = pageColumn(page);
    QWidget* content = column->parentWidget();
    column->addWidget(infoBanner(MaterialIcon::backup, t.setupBackupInfoBanner(), content));
    auto* card = wizardCard(QStringLiteral("setup-backup-card"), content);
    m_accountBody = new QVBoxLayout(card);
    m_accountBody->setContentsMargins(16, 12, 16, 12);
    column->addWidget(card);
    m_linkButton = new QPushButton(content);
    m_linkButton->setObjectName(QStringLiteral("setup-backup-link"));
    m_linkButton->setProperty(variant::property, variant::outlined);
    m_linkButton->setMinimumHeight(44);
    QPointer<SetupWizardScreen> self(this);
    connect(m_linkButton, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        auto task = self->linkGoogleAccount();
        startDetached(std::move(task), "[SetupWizard] link");
    });
    column->addWidget(m_linkButton);
    column->addStretch(1);
    return page;
}

// Rebuilds the account card from m_linkedEmail and the button from m_linking. The content is a
// layout nested in a layout, which is the case clearLayout() handles by recursion. The button
// stays usable after an account is linked, so linking can be repeated.
void SetupWizardScreen::renderAccount()
{
    const auto& t = m_scope.l10n;
    clearLayout(m_accountBody);
    QWidget* card = m_accountBody->parentWidget();
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    // A missing address and an empty one both count as not linked, so the card does not claim a
    // link with no address to show.
    const bool linked = m_linkedEmail && !m_linkedEmail->isEmpty();
    row->addWidget(new IconLabel(linked ? MaterialIcon::checkCircle : MaterialIcon::accountCircle, 28,
                                 linked ? diagcolors::green : theme::mutedText, card));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    if (linked) {
        auto* title = wizardLabel(t.setupLinkedAccount(), textRole::subtitle, card);
        title->setStyleSheet(QStringLiteral("color: %1;").arg(doneGreen.name()));
        texts->addWidget(title);
        auto* email = new ElidedLabel(*m_linkedEmail, card);
        email->setTextFormat(Qt::PlainText);
        email->setObjectName(QStringLiteral("setup-backup-email"));
        texts->addWidget(email);
    } else {
        auto* none = wizardLabel(t.noGoogleAccountLinked(), textRole::body, card);
        none->setObjectName(QStringLiteral("setup-backup-none"));
        none->setStyleSheet(QStringLiteral("color: %1;").arg(theme::mutedText.name()));
        texts->addWidget(none);
    }
    row->addLayout(texts, 1);
    m_accountBody->addLayout(row);
    m_linkButton->setEnabled(!m_linking);
    m_linkButton->setText(m_linking ? t.linkingInProgress() : t.linkGoogleAccount());
    m_linkButton->setIcon(makeIcon(MaterialIcon::link, accent, 18));
}

// m_linking allows one attempt at a time and is set before the first wait, so a quick second click
// is turned away. An error is only logged: the card and button then return to how they were,
// without a message.
QCoro::Task<> SetupWizardScreen::linkGoogleAccount()
{
    if (m_linking)
        co_return;
    QPointer<SetupWizardScreen> self(this);
    m_linking = true;
    renderAccount();
    std::optional<QString> email;
    try {
        auto link = m_deps.linkAccount();
        email = co_await std::move(link);
    } catch (...) {
        qWarning().noquote() << "[SetupWizard] Falha ao vincular conta:" << errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // An attempt that failed or brought back no address leaves the account shown before in place.
    if (email)
        m_linkedEmail = email;
    m_linking = false;
    renderAccount();
}

} // namespace mesavo::ui
