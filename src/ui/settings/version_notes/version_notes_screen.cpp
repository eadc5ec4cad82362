/*
 * Shows the release notes of the installed version above the history of the other versions. The
 * screen opens with a progress ring and, when it has a loader, asks it for the version; load()
 * then hands the answer to showNotes(), which clears the root layout and builds the scrolling
 * page. The catalogue supplies both the current note and the history, and a version without a note
 * gets substitute texts and the fallback card. Highlight categories take their icon, colour and
 * label from the two switches at the top, so the cards and the history pills use matching colours.
 */
#include "settings/version_notes/version_notes_screen.h"

#include "kit/detached_task.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "l10n/app_localizations.h"
#include "reports/common/report_widgets.h"
#include "settings/settings_grid.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

namespace mesavo::ui {

namespace version_notes_detail {

using settings::VersionNoteHighlightCategory;

const QColor kNotesAccent{0xB9, 0x4C, 0x2D};
const QColor kNotesInk{0x2B, 0x23, 0x20};
const QColor kNotesMuted{0x73, 0x73, 0x73};

// What a highlight category looks like; the colour serves as text, icon and pill colour and,
// tinted, as the card's border.
struct HighlightVisual {
    MaterialIcon icon;
    QColor color;
};

// The values are 0xAARRGGBB: 0xFFB94C2D is fully opaque with red B9, green 4C and blue 2D, the
// same colour as kNotesAccent. A new category needs a case here and in highlightLabel().
HighlightVisual visualOf(VersionNoteHighlightCategory category)
{
    switch (category) {
    case VersionNoteHighlightCategory::produtividade:
        return {MaterialIcon::flashOn, QColor::fromRgba(0xFFE65100)};
    case VersionNoteHighlightCategory::pedidos:
        return {MaterialIcon::receiptLong, QColor::fromRgba(0xFFB94C2D)};
    case VersionNoteHighlightCategory::cardapio:
        return {MaterialIcon::restaurantMenu, QColor::fromRgba(0xFF5D4037)};
    case VersionNoteHighlightCategory::estoque:
        return {MaterialIcon::inventory, QColor::fromRgba(0xFF00796B)};
    case VersionNoteHighlightCategory::caixa:
        return {MaterialIcon::pointOfSale, QColor::fromRgba(0xFF2E7D32)};
    case VersionNoteHighlightCategory::impressao:
        return {MaterialIcon::print, QColor::fromRgba(0xFF6D4C41)};
    case VersionNoteHighlightCategory::relatorios:
        return {MaterialIcon::insertChart, QColor::fromRgba(0xFF1565C0)};
    case VersionNoteHighlightCategory::suporte:
        return {MaterialIcon::supportAgent, QColor::fromRgba(0xFF8E24AA)};
    }
    // Reached only by a value without a case above, which still gets a usable icon and colour.
    return {MaterialIcon::info, kNotesAccent};
}

QString highlightLabel(const AppLocalizations& t, VersionNoteHighlightCategory category)
{
    switch (category) {
    case VersionNoteHighlightCategory::produtividade:
        return t.uiProdutividade();
    case VersionNoteHighlightCategory::pedidos:
        return t.uiPedidos();
    case VersionNoteHighlightCategory::cardapio:
        return t.menu();
    case VersionNoteHighlightCategory::estoque:
        return t.settingsStockTitle();
    case VersionNoteHighlightCategory::caixa:
        return t.supportCategoryCash();
    case VersionNoteHighlightCategory::impressao:
        return t.uiImpressao();
    case VersionNoteHighlightCategory::relatorios:
        return t.reports();
    case VersionNoteHighlightCategory::suporte:
        return t.settingsSupportTitle();
    }
    // A value without a case gives an empty label, so its card would show the icon alone in its
    // top row.
    return {};
}

// Catalogue texts are shown literally, never as rich text. Wrapping is the default; short texts
// such as versions, dates and badges pass false to stay on one line.
QLabel* notesLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent, bool wrap = true)
{
    auto* label = reportLabel(text, size, weight, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QString tinted(const QColor& color, double opacity)
{
    // HexArgb writes #AARRGGBB, so the alpha survives into the style sheet; the default name()
    // format would drop it and give a solid colour.
    return reportTint(color, opacity).name(QColor::HexArgb);
}

} // namespace version_notes_detail

using namespace version_notes_detail;

VersionNotesScreen::VersionNotesScreen(const AppLocalizations& l10n, settings::AppVersionLoader loader, QWidget* parent,
                                       settings::VersionNotesCatalog catalog)
    : QWidget(parent), m_l10n(l10n), m_loader(std::move(loader)), m_catalog(catalog), m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("version-notes"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#version-notes { background: #F7F3F0; }"));
    m_root->setContentsMargins(0, 0, 0, 0);
    m_progress = new ProgressRing(40, 4, kNotesAccent, this);
    m_progress->setObjectName(QStringLiteral("version-notes-progress"));
    // Equal stretches above and below keep the ring in the middle; showNotes() removes them
    // together with it.
    m_root->addStretch(1);
    m_root->addWidget(m_progress, 0, Qt::AlignCenter);
    m_root->addStretch(1);
    // Without a loader no task starts, and the ring stays until showNotes() is called.
    if (m_loader) {
        auto task = load();
        startDetached(std::move(task), "release notes version");
    }
}

QCoro::Task<> VersionNotesScreen::load()
{
    // The screen may be closed and deleted while the version loads. After the co_await only this
    // guarded pointer may be used, and it has to be tested before any member is reached.
    QPointer<VersionNotesScreen> self(this);
    auto task = m_loader();
    const auto info = co_await std::move(task);
    // An empty answer ends here too: showNotes() is not called and the ring stays in place.
    if (!self || !info)
        co_return;
    self->showNotes(*info);
}

void VersionNotesScreen::showNotes(const settings::AppVersionInfo& info)
{
    // takeAt() hands over the layout item but not its widget, so both are disposed of: the widget
    // later through the event loop, the item at once. The first pass removes two stretches and the
    // ring, and stretches have no widget. A further call would clear the previous page the same
    // way.
    while (auto* item = m_root->takeAt(0)) {
        if (auto* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The ring is already queued for deletion, so the pointer must not outlive it.
    m_progress = nullptr;
    m_loaded = true;
    // Empty when the catalogue has no note for this version; the hero, the summary and the card
    // below it each choose their substitute on that. The history leaves the same version out, so
    // it is not listed twice.
    const auto note = m_catalog.findByVersion(info.version, m_l10n);
    const auto history = m_catalog.historyExcluding(info.version, m_l10n);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("version-notes-scroll"));
    // Lets the body follow the viewport's width, which is what makes the highlight grid inside it
    // change its column count.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("version-notes-body"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    body->setStyleSheet(QStringLiteral("QWidget#version-notes-body { background: #F7F3F0; }"));
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(16, 16, 16, 28);
    list->setSpacing(12);
    list->addWidget(hero(info, note, body));
    list->addSpacing(6);
    list->addWidget(notesLabel(m_l10n.uiHaNovoNestaVersao(), 16, 800, kNotesInk, body));
    auto* summary = notesLabel(note ? note->summary : m_l10n.uiNovidadesVersaoFallbackSummary(), 13, 400, kNotesMuted, body);
    summary->setObjectName(QStringLiteral("version-notes-summary"));
    list->addWidget(summary);
    list->addWidget(note ? highlights(*note, body) : fallbackCard(info.version, body));
    list->addSpacing(6);
    list->addWidget(notesLabel(m_l10n.uiHistoricoVersoes(), 16, 800, kNotesInk, body));
    for (const auto& entry : history)
        list->addWidget(historyCard(entry, body));
    // Takes up the spare height when the page is shorter than the window, so the cards stay at the
    // top at their own heights.
    list->addStretch(1);
    // Called once the body has its layout, as QScrollArea requires for the content to show; the
    // scroll area then owns the body.
    scroll->setWidget(body);
    m_root->addWidget(scroll);
}

QWidget* VersionNotesScreen::hero(const settings::AppVersionInfo& info, const std::optional<settings::VersionNote>& note,
                                  QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("version-notes-hero"));
    // The #name selector confines the border and gradient to the card. Labels are QFrames as well,
    // so a bare QFrame rule would frame each text inside.
    card->setStyleSheet(QStringLiteral("QFrame#version-notes-hero { border-radius: 18px; border: 1px solid %1;"
                                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3); }")
                            .arg(tinted(kNotesAccent, 0.25), tinted(kNotesAccent, 0.16), tinted(kNotesAccent, 0.04)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* square = new QFrame(card);
    square->setFixedSize(44, 44);
    square->setStyleSheet(QStringLiteral("background: white; border-radius: 12px; border: none;"));
    auto* squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(new IconLabel(MaterialIcon::fiberNew, 26, kNotesAccent, square), 0, Qt::AlignCenter);
    row->addWidget(square);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(notesLabel(m_l10n.uiVersaoInstalada(), 12, 600, kNotesMuted, card, false));
    auto* version = notesLabel(m_l10n.uiV(info.version, info.buildNumber), 22, 800, kNotesInk, card, false);
    version->setObjectName(QStringLiteral("version-notes-version"));
    texts->addWidget(version);
    row->addLayout(texts, 1);
    // The note is tested first because the badge is read through it; a note may also come without
    // a badge, and the row then ends with the texts.
    if (note && note->badge) {
        auto* badge = notesLabel(*note->badge, 12, 700, kNotesAccent, card, false);
        badge->setObjectName(QStringLiteral("version-notes-badge"));
        // Appended, so the sheet the label already carries is kept. This needs that sheet to be
        // bare declarations ending in a semicolon, since the new ones follow directly.
        badge->setStyleSheet(badge->styleSheet() + QStringLiteral(" background: white; border-radius: 11px; padding: 3px 10px;"));
        row->addWidget(badge, 0, Qt::AlignTop);
    }
    column->addLayout(row);
    auto* title = notesLabel(note ? note->title : m_l10n.uiNovidadesVersaoEmPreparacao(), 16, 800, kNotesInk, card);
    title->setObjectName(QStringLiteral("version-notes-title"));
    column->addWidget(title);
    // The pattern is fixed and does not follow the locale: 5 March 2024 reads 05/03/2024. MM must
    // stay in capitals, as mm means minutes in Qt.
    auto* date = notesLabel(note ? note->date.toString(QStringLiteral("dd/MM/yyyy")) : m_l10n.uiVersaoInstalada(), 12, 500,
                            kNotesMuted, card, false);
    date->setObjectName(QStringLiteral("version-notes-date"));
    column->addWidget(date);
    return card;
}

QWidget* VersionNotesScreen::fallbackCard(const QString& version, QWidget* parent)
{
    auto* card = settingsPanel(parent, QStringLiteral("version-notes-fallback"), 16, 14);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(reportIconSquare(MaterialIcon::schedule, kNotesAccent, 40, 22, 0.10, card, 10));
    auto* texts = new QVBoxLayout();
    texts->addWidget(notesLabel(m_l10n.uiV3(version), 15, 800, kNotesInk, card, false));
    texts->addWidget(notesLabel(m_l10n.uiNovidadesDestaVersaoSeraoPublicadasBreve(), 12, 400, kNotesMuted, card));
    row->addLayout(texts, 1);
    // layout() returns a QLayout, which has no addLayout(). The cast is unchecked and relies on
    // settingsPanel() giving its panel a QVBoxLayout.
    static_cast<QVBoxLayout*>(card->layout())->addLayout(row);
    return card;
}

QWidget* VersionNotesScreen::highlights(const settings::VersionNote& note, QWidget* parent)
{
    // The grid calls this function with its own width on each resize, so the cards reflow without
    // the screen taking part.
    auto* grid = new SettingsGrid(&VersionNotesScreen::highlightColumnsFor, 12, parent);
    grid->setObjectName(QStringLiteral("version-notes-highlights"));
    for (const auto& highlight : note.highlights) {
        const auto visual = visualOf(highlight.category);
        auto* card = new QFrame(grid);
        // All cards share one name, yet each has its own style sheet, so the border colour differs
        // by category.
        card->setObjectName(QStringLiteral("version-notes-highlight"));
        card->setStyleSheet(QStringLiteral("QFrame#version-notes-highlight { background: white; border: 1px solid %1; border-radius: 14px; }")
                                .arg(tinted(visual.color, 0.22)));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(14, 12, 14, 14);
        column->setSpacing(6);
        auto* top = new QHBoxLayout();
        top->setSpacing(8);
        top->addWidget(reportIconSquare(visual.icon, visual.color, 30, 18, 0.12, card, 8));
        top->addWidget(notesLabel(highlightLabel(m_l10n, highlight.category).toUpper(), 11, 800, visual.color, card, false), 1);
        column->addLayout(top);
        column->addWidget(notesLabel(highlight.title, 14, 800, kNotesInk, card));
        column->addWidget(notesLabel(highlight.description, 12, 400, kNotesMuted, card));
        // Cards in one grid row get the same height; the stretch puts a shorter card's spare space
        // below its text.
        column->addStretch(1);
        grid->addItem(card);
    }
    return grid;
}

QWidget* VersionNotesScreen::historyCard(const settings::VersionNote& note, QWidget* parent)
{
    // The version makes the name distinct per entry: version 1.2.0 gives
    // version-notes-history-1.2.0.
    auto* card = settingsPanel(parent, QStringLiteral("version-notes-history-") + note.version, 16, 14);
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->addWidget(notesLabel(m_l10n.uiV3(note.version), 14, 800, kNotesInk, card, false), 1);
    top->addWidget(notesLabel(note.date.toString(QStringLiteral("dd/MM/yyyy")), 12, 500, kNotesMuted, card, false));
    column->addLayout(top);
    column->addWidget(notesLabel(note.title, 14, 800, kNotesInk, card));
    column->addWidget(notesLabel(note.summary, 12, 400, kNotesMuted, card));
    // Made without a parent because the card already has a layout, and a widget can hold only one.
    // addLayout() below attaches it to the column; the pills are children of the card from the
    // start.
    auto* pills = new FlowLayout(nullptr, 8);
    for (const auto& highlight : note.highlights) {
        const auto visual = visualOf(highlight.category);
        pills->addWidget(reportPill(highlight.title, visual.color, 0.10, 11, card));
    }
    column->addLayout(pills);
    return card;
}

} // namespace mesavo::ui
