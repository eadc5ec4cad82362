/*
 * Builds the settings hub's summary of the last diagnostics run as plain Qt widgets. The
 * constructor reduces the run and the setup wizard's state to a plan, and build() turns that plan
 * into a header, shortcut chips, a few tiles and a details button. Nothing is updated in place
 * afterwards: a new run needs a new card, because the plan is computed once. Clicks leave through
 * the two callbacks the owner passes in, or through detached tasks that open the wizard and
 * diagnostics pages.
 */
#include "setup/config_diagnostics_summary_card.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "settings/settings_grid.h"
#include "setup/diagnostic_status_style.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace summarycard {

// Tints the setup shortcut. It has the same RGB value as diagcolors::orange but is a separate
// constant, so changing one leaves the other as it was.
inline const QColor setupOrange{0xF5, 0x7C, 0x00};

} // namespace summarycard

// The run is read here and not kept, so the caller's object need not outlive the constructor. The
// scope is held by reference and is used again on later clicks, so it has to outlive the card.
ConfigDiagnosticsSummaryCard::ConfigDiagnosticsSummaryCard(const DesktopScope& scope, const SettingsDiagnosticsRun& run,
                                                           std::function<void()> refresh, OpenSection openSection,
                                                           QWidget* parent)
    : QFrame(parent), m_scope(scope), m_refresh(std::move(refresh)), m_openSection(std::move(openSection))
{
    setObjectName(QStringLiteral("diagnostics-summary-card"));
    // Waiting is the starting value, so a run in some phase other than finished or failed is
    // planned as one whose answer is still to come.
    setup::SummaryRunPhase phase = setup::SummaryRunPhase::waiting;
    if (run.phase == SettingsDiagnosticsRun::Phase::finished)
        phase = setup::SummaryRunPhase::answered;
    else if (run.phase == SettingsDiagnosticsRun::Phase::failed)
        phase = setup::SummaryRunPhase::failed;
    // The plan has to exist before build(), which reads its visibility, counts and pending list.
    // The wizard flag is sampled at this moment; finishing the wizard later does not change a card
    // already built.
    m_plan = setup::planSummaryCard(phase, run.results, scope.state.hasCompletedSetupWizard());
    build();
}

void ConfigDiagnosticsSummaryCard::build()
{
    // A hidden plan gets no layout and no children. The fixed zero size keeps the card from taking
    // room even if something shows it again, since hide() alone would not survive a later show().
    if (!m_plan.visible) {
        setFixedSize(0, 0);
        hide();
        return;
    }
    // The rules are tied to object names because QLabel derives from QFrame: a bare QFrame
    // selector would draw the white background and border round the labels inside the card too.
    setStyleSheet(QStringLiteral("#diagnostics-summary-card { background: white; border: 1px solid %1; border-radius: 16px; }"
                                 "#diagnostics-summary-card QLabel, #diagnostics-summary-header { background: transparent; }")
                      .arg(theme::border.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 10);
    layout->setSpacing(10);
    layout->addWidget(buildHeader());
    if (m_plan.setupShortcut || m_plan.reviewShortcut)
        layout->addWidget(buildShortcuts());
    // At most three tiles: with 5 pending results the loop builds indexes 0, 1 and 2, with 1
    // result just index 0, and with none it does not run. The results are taken in the plan's
    // order.
    const int shown = std::min<int>(3, int(m_plan.pending.size()));
    for (int i = 0; i < shown; ++i)
        layout->addWidget(compactPendingTile(m_plan.pending.at(i), this));
    // The number shown comes from the plan, not from the loop above, so the limit of three here
    // and the one behind beyondShown must be changed together.
    if (m_plan.beyondShown > 0) {
        auto* more = new QLabel(m_scope.l10n.uiAjusteSRevisar(QString::number(m_plan.beyondShown)), this);
        more->setObjectName(QStringLiteral("diagnostics-summary-more"));
        more->setTextFormat(Qt::PlainText);
        more->setProperty(textRole::property, textRole::caption);
        layout->addWidget(more);
    }
    auto* details = new QPushButton(makeIcon(MaterialIcon::factCheck, theme::primary, 18), m_scope.l10n.orderMenuViewDetails(), this);
    details->setObjectName(QStringLiteral("diagnostics-summary-details"));
    details->setProperty(variant::property, variant::text);
    details->setCursor(Qt::PointingHandCursor);
    QPointer<ConfigDiagnosticsSummaryCard> self(this);
    connect(details, &QPushButton::clicked, this, [self] {
        if (self)
            self->openDiagnostics();
    });
    layout->addWidget(details, 0, Qt::AlignLeft);
}

// Lays out the state icon, the title with its counters, and the refresh button in one row. The
// widgets are parented to the header, so they go away with it.
QWidget* ConfigDiagnosticsSummaryCard::buildHeader()
{
    const auto& t = m_scope.l10n;
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("diagnostics-summary-header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // Chosen from the gravest case down, starting from the green tick. A failed run wins over the
    // counts: with failed set and 2 errors the icon is the blue-grey sync one, not the red one.
    // With 1 error and 4 warnings it is red, as warnings are looked at last.
    MaterialIcon icon = MaterialIcon::checkCircleOutline;
    QColor color = diagcolors::green;
    if (m_plan.failed) {
        icon = MaterialIcon::syncProblem;
        color = diagcolors::blueGrey;
    } else if (m_plan.counts.errors > 0) {
        icon = MaterialIcon::errorOutline;
        color = diagcolors::red;
    } else if (m_plan.counts.warnings > 0) {
        icon = MaterialIcon::warningAmber;
        color = diagcolors::counterOrange;
    }
    auto* square = new QFrame(header);
    square->setObjectName(QStringLiteral("diagnostics-summary-state"));
    square->setFixedSize(40, 40);
    // The icon's own colour at 12% makes the background, so the square follows the state without a
    // second set of colours.
    square->setStyleSheet(QStringLiteral("#diagnostics-summary-state { background: %1; border-radius: 10px; }")
                              .arg(diagnosticsRgba(color, 0.12)));
    auto* squareLayout = new QHBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    auto* stateIcon = new IconLabel(icon, 22, color, square);
    stateIcon->setObjectName(QStringLiteral("diagnostics-summary-state-icon"));
    squareLayout->addWidget(stateIcon, 0, Qt::AlignCenter);
    row->addWidget(square, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* title = new QLabel(t.uiPendenciasLoja(), header);
    title->setTextFormat(Qt::PlainText);
    title->setProperty(textRole::property, textRole::subtitle);
    texts->addWidget(title);
    auto* counters = new QHBoxLayout();
    counters->setSpacing(6);
    // Builds one pill and adds it to the counters row. The lambda captures by reference, which is
    // fine because it is called just within this method and is not stored.
    auto counter = [&](const QString& name, const QColor& pillColor, int count, const QString& noun) {
        auto* pill = new QLabel(t.uiCount1(count, noun), header);
        pill->setObjectName(name);
        pill->setTextFormat(Qt::PlainText);
        pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 1px 8px;"
                                           " font-size: 12px; font-weight: 600; }")
                                .arg(diagnosticsRgba(pillColor, 0.12), pillColor.name()));
        counters->addWidget(pill);
    };
    // Pills depend on the counts alone, whatever icon was picked above, and a zero count gets no
    // pill. The noun is singular for exactly 1 and plural from 2 up.
    if (m_plan.counts.errors > 0)
        counter(QStringLiteral("diagnostics-summary-errors"), diagcolors::red, m_plan.counts.errors,
                m_plan.counts.errors == 1 ? t.uiErroMinusculo() : t.uiErrosMinusculo());
    if (m_plan.counts.warnings > 0)
        counter(QStringLiteral("diagnostics-summary-warnings"), diagcolors::counterOrange, m_plan.counts.warnings,
                m_plan.counts.warnings == 1 ? t.uiAlertaMinusculo() : t.uiAlertasMinusculo());
    // Without errors and warnings the row would be empty, so one line of text takes the place of
    // the pills.
    if (m_plan.counts.errors == 0 && m_plan.counts.warnings == 0) {
        auto* checking = new QLabel(t.uiDiagCarregandoPendencias(), header);
        checking->setObjectName(QStringLiteral("diagnostics-summary-checking"));
        checking->setTextFormat(Qt::PlainText);
        checking->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(diagcolors::green.name()));
        counters->addWidget(checking);
    }
    counters->addStretch(1);
    texts->addLayout(counters);
    row->addLayout(texts, 1);

    auto* refresh = new QToolButton(header);
    refresh->setObjectName(QStringLiteral("diagnostics-summary-refresh"));
    refresh->setProperty(variant::property, variant::icon);
    refresh->setIcon(makeIcon(MaterialIcon::refresh, theme::mutedText, 20));
    refresh->setIconSize(QSize(20, 20));
    refresh->setToolTip(t.update());
    // The click handler holds its own copy of the callback and does not touch the card through it.
    // An empty callback leaves the button without effect.
    auto run = m_refresh;
    connect(refresh, &QToolButton::clicked, this, [run] {
        if (run)
            run();
    });
    row->addWidget(refresh, 0, Qt::AlignTop);
    return header;
}

// Turns the status of the first pending result into the review chip's text; which statuses share a
// text is decided by reviewShortcutFor().
QString ConfigDiagnosticsSummaryCard::reviewShortcutTitle(DiagnosticStatus status) const
{
    switch (setup::reviewShortcutFor(status)) {
    case setup::ReviewShortcut::fixNow:
        return m_scope.l10n.uiDiagCorrigirAgora();
    case setup::ReviewShortcut::review:
        return m_scope.l10n.uiDiagRevisarAjuste();
    case setup::ReviewShortcut::viewSettings:
        return m_scope.l10n.uiDiagVerAjustes();
    }
    // Reached just for a value outside the three enumerators; it falls back to the same text as
    // the review case.
    return m_scope.l10n.uiDiagRevisarAjuste();
}

// Puts the chips in a row that scrolls sideways when the card is narrower than they are, so that a
// long title does not force the card to grow wider.
QWidget* ConfigDiagnosticsSummaryCard::buildShortcuts()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("diagnostics-summary-shortcuts"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* row = new QWidget(scroll);
    row->setObjectName(QStringLiteral("diagnostics-summary-shortcut-row"));
    row->setStyleSheet(QStringLiteral("#diagnostics-summary-shortcut-row { background: transparent; }"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QPointer<ConfigDiagnosticsSummaryCard> self(this);
    if (m_plan.setupShortcut)
        layout->addWidget(shortcutChip(QStringLiteral("diagnostics-summary-setup"), m_scope.l10n.uiConcluirConfiguracao(),
                                       MaterialIcon::checklist, summarycard::setupOrange,
                                       [self] {
                                           if (self)
                                               self->openWizard();
                                       },
                                       row));
    // The review shortcut speaks for the first pending result, so the plan must set it just when
    // the pending list has an entry: first() on an empty list is not allowed.
    if (m_plan.reviewShortcut) {
        const DiagnosticResult first = m_plan.pending.first();
        const DiagnosticStatusStyle style = DiagnosticStatusStyle::of(first.status, m_scope.l10n);
        // The section callback and the result are copied into the click handler. It therefore
        // works without the card's members, unlike the setup chip, which calls a method of the
        // card and so goes through the guarded pointer.
        auto open = m_openSection;
        layout->addWidget(shortcutChip(QStringLiteral("diagnostics-summary-review"), reviewShortcutTitle(first.status), style.icon,
                                       style.color,
                                       [open, first] {
                                           if (open)
                                               open(first.check.section, first.check.actionKey);
                                       },
                                       row));
    }
    // Takes up the spare width so the chips stay at the left at their own size.
    layout->addStretch(1);
    scroll->setWidget(row);
    // The height is measured after the chips are in the row; earlier the hint would miss them. The
    // 4 extra pixels are added to it, so a row that asks for 34 gives an area of 38.
    scroll->setFixedHeight(row->sizeHint().height() + 4);
    return scroll;
}

QWidget* ConfigDiagnosticsSummaryCard::shortcutChip(const QString& name, const QString& title, MaterialIcon icon,
                                                    const QColor& color, std::function<void()> action, QWidget* parent)
{
    // A frame rather than a button: it takes the width its icon, title and chevron need.
    auto* chip = new SettingsClickable(std::move(action), parent);
    chip->setObjectName(name);
    // Each %1 is replaced by the object name, so the normal and the hover rule hit this chip and
    // not its labels. One colour serves at three strengths: 10% for the fill, 35% for the border
    // and 18% for the fill under the mouse.
    chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }"
                                       "#%1:hover { background: %4; }")
                            .arg(name, diagnosticsRgba(color, 0.10), diagnosticsRgba(color, 0.35), diagnosticsRgba(color, 0.18)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 6, 8, 6);
    row->setSpacing(6);
    row->addWidget(new IconLabel(icon, 18, color, chip));
    auto* text = new QLabel(title, chip);
    text->setObjectName(name + QStringLiteral("-text"));
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(color.name()));
    row->addWidget(text);
    row->addWidget(new IconLabel(MaterialIcon::chevronRight, 18, color, chip));
    // Fixed both ways, so the layout gives the chip its size hint and leaves the remaining width
    // to the stretch in the row.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

// Shows one result as an icon, a single-line message and, where the check names a section, a link
// to it. The tile has the same look with or without that link; just the action, the property and
// the trailing label differ.
QWidget* ConfigDiagnosticsSummaryCard::compactPendingTile(const DiagnosticResult& result, QWidget* parent)
{
    const DiagnosticStatusStyle style = DiagnosticStatusStyle::of(result.status, m_scope.l10n);
    const bool hasSection = !result.check.section.isEmpty();
    // Stays empty when the check has no section, and the tile is then given no action at all.
    std::function<void()> action;
    if (hasSection) {
        auto open = m_openSection;
        // The result is captured by value because the parameter is a reference that need not live
        // until the click.
        action = [open, result] {
            if (open)
                open(result.check.section, result.check.actionKey);
        };
    }
    auto* tile = new SettingsClickable(std::move(action), parent);
    // The check's id keeps names apart between tiles and is part of the style selector below, so
    // it has to be valid inside a style sheet id.
    const QString name = QStringLiteral("diagnostics-summary-tile-") + result.check.id;
    tile->setObjectName(name);
    tile->setProperty("tappable", hasSection);
    tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }").arg(name, diagnosticsRgba(style.color, 0.07)));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(new IconLabel(style.icon, 18, style.color, tile));
    auto* message = new ElidedLabel(result.summary, tile);
    message->setTextFormat(Qt::PlainText);
    message->setObjectName(name + QStringLiteral("-message"));
    message->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(theme::onSurface.name()));
    row->addWidget(message, 1);
    if (hasSection) {
        auto* open = new QLabel(m_scope.l10n.openSection(), tile);
        open->setObjectName(name + QStringLiteral("-open"));
        open->setTextFormat(Qt::PlainText);
        open->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600; background: transparent;").arg(style.color.name()));
        row->addWidget(open);
        row->addWidget(new IconLabel(MaterialIcon::chevronRight, 16, style.color, tile));
    }
    column->addLayout(row);
    // Details made of nothing but spaces or line breaks count as none, which avoids an empty gap
    // under the message.
    if (!result.details.trimmed().isEmpty()) {
        auto* details = new QLabel(result.details, tile);
        details->setObjectName(name + QStringLiteral("-details"));
        details->setTextFormat(Qt::PlainText);
        details->setWordWrap(true);
        details->setProperty(textRole::property, textRole::caption);
        // The indent lines the details up with the message: 18 for the icon plus 8 of row spacing
        // gives 26.
        details->setContentsMargins(26, 0, 0, 0);
        // Two lines at most.
        details->setMaximumHeight(details->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(details);
    }
    return tile;
}

// Starts the wizard page and returns at once; the click handler does not wait for the page to
// close.
void ConfigDiagnosticsSummaryCard::openWizard()
{
    SettingsSectionContext context{m_scope, false, {}};
    auto task = openSetupWizardPage(this, context);
    startDetached(std::move(task), "[ConfigDiagnosticsSummaryCard] wizard");
}

// Same pattern as openWizard(), for the full diagnostics page.
void ConfigDiagnosticsSummaryCard::openDiagnostics()
{
    SettingsSectionContext context{m_scope, false, {}};
    auto task = openDiagnosticsPage(this, context);
    startDetached(std::move(task), "[ConfigDiagnosticsSummaryCard] diagnostics");
}

} // namespace mesavo::ui
