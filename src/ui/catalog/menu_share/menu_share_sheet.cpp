/*
 * Builds the sheet that shares the menu as an image, PDF or text, in two steps: what goes in, then
 * format, preview and generating. The controller holds the options, the step, the preview pages
 * and the output, and the widgets send their changes to it. Its changed signal leads to a queued
 * refresh(), which drops the current step's body and builds it again from the controller's state.
 * A finished output shows in a bar above the steps, which refreshOutput() can update without a
 * rebuild. showMenuShareSheet() wires it up: catalog first, then open, then load.
 */
#include "catalog/menu_share/menu_share_sheet.h"

#include "catalog/menu_share/menu_share_chips.h"
#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {

namespace menu_share_sheet_detail {

using catalog::MenuShareFormat;

// The format chips of the preview step appear in this order.
constexpr MenuShareFormat kMenuShareFormats[] = {MenuShareFormat::story, MenuShareFormat::square, MenuShareFormat::pdf,
                                        MenuShareFormat::text};

QString menuShareFormatLabel(MenuShareFormat format, const AppLocalizations& l10n)
{
    switch (format) {
    case MenuShareFormat::story:
        return QStringLiteral("Story");
    case MenuShareFormat::square:
        return l10n.menuShareFormatSquare();
    case MenuShareFormat::pdf:
        return QStringLiteral("PDF");
    // text leaves the switch and takes the final return, so the function returns a label on every
    // path; with no default case, a compiler can warn when a new format is not handled here.
    case MenuShareFormat::text:
        break;
    }
    return l10n.menuShareFormatText();
}

QLabel* menuShareHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty(textRole::property, textRole::subtitle);
    return label;
}

} // namespace menu_share_sheet_detail

using namespace menu_share_sheet_detail;

// Creates the parts that live as long as the sheet: the loading ring, the frame with header, tabs,
// error and output bar, the title field and the bottom buttons. The step bodies are not made here
// but in refresh(), which the constructor calls last, when all the widgets it touches exist.
MenuShareSheet::MenuShareSheet(std::unique_ptr<catalog::MenuShareSheetController> controller, const AppLocalizations& l10n,
                               QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_l10n(l10n)
{
    setObjectName(QStringLiteral("menu-share-sheet"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 4, 24, 16);
    v->setSpacing(12);

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("menu-share-loading"));
    m_loading->setFixedHeight(220);
    auto* l = new QVBoxLayout(m_loading);
    l->addWidget(new ProgressRing(36, 4, theme::primary, m_loading), 0, Qt::AlignCenter);
    v->addWidget(m_loading);

    m_frame = new QWidget(this);
    auto* f = new QVBoxLayout(m_frame);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconLabel(MaterialIcon::share, 22, theme::primary, m_frame));
    auto* title = new QLabel(l10n.menuShareTitle(), m_frame);
    title->setProperty(textRole::property, textRole::title);
    header->addWidget(title, 1);
    auto* close = new QToolButton(m_frame);
    close->setObjectName(QStringLiteral("menu-share-close"));
    close->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 22));
    close->setToolTip(l10n.close());
    close->setAutoRaise(true);
    header->addWidget(close);
    f->addLayout(header);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    m_contentTab = new QPushButton(l10n.menuShareContentStep(), m_frame);
    m_contentTab->setObjectName(QStringLiteral("menu-share-step-content"));
    m_previewTab = new QPushButton(l10n.menuSharePreviewStep(), m_frame);
    m_previewTab->setObjectName(QStringLiteral("menu-share-step-preview"));
    for (auto* tab : {m_contentTab, m_previewTab}) {
        tab->setCheckable(true);
        tab->setMinimumHeight(36);
        tabs->addWidget(tab, 1);
    }
    f->addLayout(tabs);

    m_error = new QLabel(m_frame);
    m_error->setObjectName(QStringLiteral("menu-share-error"));
    m_error->setWordWrap(true);
    // A QLabel guesses the format by default, so an error text that looks like markup would be
    // rendered; plain text shows it as it is. The output note below does the same for file names
    // and paths.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("background: #FDECEA; color: #B3261E; border-radius: 10px; padding: 10px 12px;"));
    f->addWidget(m_error);

    m_outputBar = new QFrame(m_frame);
    m_outputBar->setObjectName(QStringLiteral("menu-share-output"));
    // The selector with the object name limits the background to the bar, so the note and buttons
    // inside it don't inherit it.
    m_outputBar->setStyleSheet(QStringLiteral("QFrame#menu-share-output { background: #EAF5EC; border-radius: 10px; }"));
    auto* outputRow = new QHBoxLayout(m_outputBar);
    outputRow->setContentsMargins(12, 6, 8, 6);
    outputRow->setSpacing(8);
    m_outputNote = new QLabel(m_outputBar);
    m_outputNote->setObjectName(QStringLiteral("menu-share-output-note"));
    m_outputNote->setWordWrap(true);
    m_outputNote->setTextFormat(Qt::PlainText);
    m_outputNote->setStyleSheet(QStringLiteral("color: #1E5A2B;"));
    outputRow->addWidget(m_outputNote, 1);
    m_save = new QPushButton(makeIcon(MaterialIcon::fileDownload, theme::primary, 18), l10n.save(), m_outputBar);
    m_save->setObjectName(QStringLiteral("menu-share-save"));
    m_open = new QPushButton(makeIcon(MaterialIcon::openInNew, theme::primary, 18), l10n.menuShareOpenFile(), m_outputBar);
    m_open->setObjectName(QStringLiteral("menu-share-open"));
    m_chat = new QPushButton(makeIcon(MaterialIcon::share, theme::primary, 18), l10n.menuShareOpenChat(), m_outputBar);
    m_chat->setObjectName(QStringLiteral("menu-share-chat"));
    for (auto* button : {m_save, m_open, m_chat}) {
        button->setProperty(variant::property, variant::outlined);
        outputRow->addWidget(button);
    }
    f->addWidget(m_outputBar);
    m_outputBar->hide();
    connect(m_save, &QPushButton::clicked, this, [this] { startDetached(saveOutput(), "[MenuShareSheet] save"); });
    // A failure leaves a message that takes the place of the usual note; a success clears an older
    // one. The controller isn't asked to signal this, so the bar is refreshed directly.
    connect(m_open, &QPushButton::clicked, this, [this] {
        m_outputMessage = m_controller->openOutput() ? QString() : m_l10n.menuShareOpenFileFailed();
        refreshOutput();
    });
    // The result copied counts as a chat that did not open and shows the failure message; other
    // results clear the message.
    connect(m_chat, &QPushButton::clicked, this, [this] {
        m_outputMessage = m_controller->openChatLink() == ChatLinkResult::copied
                              ? m_l10n.menuShareOpenChatFailed()
                              : QString();
        refreshOutput();
    });

    auto* scroll = new QScrollArea(m_frame);
    scroll->setObjectName(QStringLiteral("menu-share-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(scroll);
    // Holds the title field on top and, below it, the current step's body, which refresh() swaps.
    // The right margin of 6 keeps the content off the vertical scroll bar.
    m_stepHolder = new QVBoxLayout(holder);
    m_stepHolder->setContentsMargins(0, 0, 6, 0);
    m_stepHolder->setSpacing(10);
    // The title field outlives the redraws, so typing keeps its caret.
    m_title = new QLineEdit(holder);
    m_title->setObjectName(QStringLiteral("menu-share-title-field"));
    m_title->setPlaceholderText(l10n.menuShareMenuTitle());
    m_title->setMinimumHeight(40);
    m_stepHolder->addWidget(m_title);
    // Comes after the holder has its layout, as QScrollArea requires.
    scroll->setWidget(holder);
    f->addWidget(scroll, 1);

    auto* bottom = new QHBoxLayout;
    m_back = new QPushButton(makeIcon(MaterialIcon::arrowBack, theme::primary, 18), l10n.back(), m_frame);
    m_back->setObjectName(QStringLiteral("menu-share-back"));
    m_back->setProperty(variant::property, variant::outlined);
    m_primary = new QPushButton(m_frame);
    m_primary->setObjectName(QStringLiteral("menu-share-primary"));
    m_primary->setProperty(variant::property, variant::filled);
    bottom->addWidget(m_back, 1);
    bottom->addWidget(m_primary, 2);
    f->addLayout(bottom);
    v->addWidget(m_frame, 1);

    connect(close, &QToolButton::clicked, this, &MenuShareSheet::closeRequested);
    connect(m_contentTab, &QPushButton::clicked, this, [this] { m_controller->setStep(0); });
    connect(m_previewTab, &QPushButton::clicked, this, [this] { m_controller->setStep(1); });
    connect(m_back, &QPushButton::clicked, this, [this] { m_controller->setStep(0); });
    connect(m_primary, &QPushButton::clicked, this, [this] {
        // One button serves both steps: on the content step it moves on to the preview, on the
        // preview step it generates.
        if (m_controller->step() == 0)
            m_controller->setStep(1);
        else if (!m_controller->sharing()) {
            // The old message would otherwise hide the note for the new output. The sharing()
            // check above matters because the button is disabled in the queued refresh, so another
            // click can arrive before that.
            m_outputMessage.clear();
            startDetached(m_controller->share(), "[MenuShareSheet] share");
        }
    });
    // textEdited fires for the user's typing but not for setText(), so when refresh() writes the
    // controller's title into the field, it does not come back here as an edit.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) {
        auto options = m_controller->options();
        options.title = text;
        m_controller->updateOptions(options);
    });
    // Several changes in one turn of the event loop end in one rebuild. The delay also matters
    // because a switch or chip inside the step body often causes the change: its click handler
    // finishes before refresh() replaces that body. With this as context, the call is dropped if
    // the sheet is deleted first.
    connect(m_controller.get(), &catalog::MenuShareSheetController::changed, this, [this] {
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Reset before refresh(), so a change signalled during the rebuild queues another
                // one and is not lost.
                m_refreshQueued = false;
                refresh();
            },
            Qt::QueuedConnection);
    });
    // Settles at once whether the ring or the frame is visible. The categories are not known yet;
    // setCatalog() brings them and refreshes again.
    refresh();
}

MenuShareSheet::~MenuShareSheet() = default;

// Takes the categories for the chips and works out which switches the preview step offers. It
// should run before the sheet is shown, since until then the content step has no category chips
// but the "other" one.
void MenuShareSheet::setCatalog(const QList<Product>& products, const QList<Category>& categories)
{
    m_categories = categories;
    // One product with a photo path is enough. A path or description made of blanks counts as
    // none, and an empty product list gives false for both flags.
    m_hasPhotos = std::any_of(products.begin(), products.end(), [](const Product& p) {
        return p.menuImagePath && !p.menuImagePath->trimmed().isEmpty();
    });
    m_hasDescriptions = std::any_of(products.begin(), products.end(), [](const Product& p) {
        return p.menuDescription && !p.menuDescription->trimmed().isEmpty();
    });
    refresh();
}

// The height that fits a page of the format at this width, kept within 220 to 430. Formats other
// than square use 9:16 (0.5625). A width of 300 gives 300 for square, while story comes to 533 and
// is cut to 430; a width of 200 gives 220 for square and 355 for story.
int MenuShareSheet::previewHeightFor(int width, catalog::MenuShareFormat format)
{
    const double ratio = format == MenuShareFormat::square ? 1.0 : 0.5625;
    return std::clamp(int(width / ratio), 220, 430);
}

// The chip rules are in MenuShareChips::toggled(), which gets the whole category list along with
// the current selection and returns the new selection. The chips themselves are redrawn from the
// options, not changed here.
void MenuShareSheet::toggleChip(const QString& id, bool selected)
{
    auto options = m_controller->options();
    options.selectedCategoryIds = catalog::MenuShareChips::toggled(options.selectedCategoryIds, m_categories, id, selected);
    m_controller->updateOptions(options);
}

// Adds a checkbox row, with a caption under it unless the subtitle is empty. The caller's apply
// function writes the new value into one field of the options, so that this method needs no
// knowledge of which option it serves. The key becomes the end of the checkbox's object name and
// must differ within a step.
QWidget* MenuShareSheet::addSwitch(QVBoxLayout* to, const QString& key, const QString& title, const QString& subtitle,
                                   bool value, std::function<void(catalog::MenuShareOptions&, bool)> apply, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(0, 2, 0, 2);
    v->setSpacing(0);
    auto* box = new QCheckBox(title, row);
    box->setObjectName(QStringLiteral("menu-share-switch-") + key);
    // Set before the signal is connected, so building the row does not report a change; otherwise
    // each rebuild would write options and could ask for the next rebuild.
    box->setChecked(value);
    v->addWidget(box);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, row);
        sub->setProperty(textRole::property, textRole::caption);
        sub->setWordWrap(true);
        sub->setContentsMargins(26, 0, 0, 0);
        v->addWidget(sub);
    }
    // Works on a fresh copy of the options at click time, not on those from when the row was
    // built, so changes made in between are kept. updateOptions() is what hands the copy back to
    // the controller.
    connect(box, &QCheckBox::toggled, this, [this, apply](bool on) {
        auto options = m_controller->options();
        apply(options, on);
        m_controller->updateOptions(options);
    });
    to->addWidget(row);
    return row;
}

// Builds the first step from the current options and data. Switches for additions and pizza appear
// only when the data has such products, so the set of rows can differ from one rebuild to the
// next.
QWidget* MenuShareSheet::buildContentStep(QWidget* parent)
{
    using O = catalog::MenuShareOptions;
    const auto& options = m_controller->options();
    const auto data = m_controller->data();
    auto* body = new QWidget(parent);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    addSwitch(v, QStringLiteral("inactive"), m_l10n.menuShareIncludeInactive(), QString(), options.includeInactiveProducts,
              [](O& o, bool on) { o.includeInactiveProducts = on; }, body);
    // Title and hint describe the present state, not the action. They are right after a toggle
    // because the row is built again with the new value.
    addSwitch(v, QStringLiteral("grouped"),
              options.groupByCategory ? m_l10n.menuShareGroupedByCategory() : m_l10n.menuShareSingleList(),
              options.groupByCategory ? m_l10n.menuShareGroupedByCategoryHint() : m_l10n.menuShareSingleListHint(),
              options.groupByCategory, [](O& o, bool on) { o.groupByCategory = on; }, body);
    if (data.hasAdditions)
        addSwitch(v, QStringLiteral("additions"), m_l10n.menuShareShowAdditions(), QString(), options.showAdditions,
                  [](O& o, bool on) { o.showAdditions = on; }, body);
    if (data.hasPizza) {
        addSwitch(v, QStringLiteral("pizza-sizes"), m_l10n.menuShareShowPizzaSizes(), QString(), options.showPizzaSizes,
                  [](O& o, bool on) { o.showPizzaSizes = on; }, body);
        addSwitch(v, QStringLiteral("pizza-flavors"), m_l10n.menuShareShowPizzaFlavors(), QString(), options.showPizzaFlavors,
                  [](O& o, bool on) { o.showPizzaFlavors = on; }, body);
        // Nested in the pizza check: borders are offered only if there are pizzas as well.
        if (data.hasPizzaBorders)
            addSwitch(v, QStringLiteral("pizza-borders"), m_l10n.menuShareShowPizzaBorders(), QString(),
                      options.showPizzaBorders, [](O& o, bool on) { o.showPizzaBorders = on; }, body);
    }
    v->addSpacing(6);
    v->addWidget(menuShareHeading(m_l10n.categories(), body));
    auto* chips = new QWidget(body);
    auto* flow = new FlowLayout(chips, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<std::pair<QString, QString>> entries;
    for (const auto& c : m_categories)
        entries.append({c.id, c.name});
    // Added after the real categories, under a reserved id, so it is the last chip. Three
    // categories give four chips, and an empty catalog still gives this one.
    entries.append({catalog::MenuShareChips::kOtherId, m_l10n.menuShareOther()});
    for (const auto& [id, name] : entries) {
        auto* chip = new QPushButton(name, chips);
        chip->setObjectName(QStringLiteral("menu-share-chip-") + id);
        chip->setProperty(variant::property, variant::chip);
        chip->setCheckable(true);
        // As with the switches, the state is set before connecting, so only a later toggle reaches
        // toggleChip().
        chip->setChecked(catalog::MenuShareChips::isSelected(options.selectedCategoryIds, id));
        connect(chip, &QPushButton::toggled, this, [this, id = id](bool on) { toggleChip(id, on); });
        flow->addWidget(chip);
    }
    v->addWidget(chips);
    auto* count = new QLabel(m_l10n.menuShareProductCount(data.productsCount), body);
    count->setObjectName(QStringLiteral("menu-share-count"));
    count->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(theme::primary.name()));
    v->addSpacing(4);
    v->addWidget(count);
    v->addStretch(1);
    return body;
}

// Builds the second step: format chips, display switches, the refresh button, the preview box with
// its pager, and the product count. Everything is read once from the controller, including the
// page index that the pager buttons capture, so the body is valid until the next rebuild.
QWidget* MenuShareSheet::buildPreviewStep(QWidget* parent)
{
    using O = catalog::MenuShareOptions;
    const auto& options = m_controller->options();
    auto* body = new QWidget(parent);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(menuShareHeading(m_l10n.menuShareFormat(), body));
    auto* formats = new QWidget(body);
    auto* flow = new FlowLayout(formats, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (auto format : kMenuShareFormats) {
        auto* chip = new QPushButton(menuShareFormatLabel(format, m_l10n), formats);
        chip->setObjectName(QStringLiteral("menu-share-format-") + toStorage(format));
        chip->setProperty(variant::property, variant::chip);
        chip->setCheckable(true);
        chip->setChecked(options.format == format);
        // clicked, unlike toggled, is not emitted by setChecked(). The other chips are not
        // unchecked here; the rebuild sets each chip from options.format.
        connect(chip, &QPushButton::clicked, this, [this, format] {
            auto next = m_controller->options();
            next.format = format;
            m_controller->updateOptions(next);
        });
        flow->addWidget(chip);
    }
    v->addWidget(formats);
    // Descriptions and photos are offered only if setCatalog() found at least one product that has
    // them.
    if (m_hasDescriptions)
        addSwitch(v, QStringLiteral("descriptions"), m_l10n.menuShareShowDescriptions(), QString(), options.showDescriptions,
                  [](O& o, bool on) { o.showDescriptions = on; }, body);
    if (m_hasPhotos)
        addSwitch(v, QStringLiteral("photos"), m_l10n.menuShareShowPhotos(), QString(), options.showPhotos,
                  [](O& o, bool on) { o.showPhotos = on; }, body);
    addSwitch(v, QStringLiteral("cta"), m_l10n.menuShareShowCta(), QString(), options.showCta,
              [](O& o, bool on) { o.showCta = on; }, body);
    addSwitch(v, QStringLiteral("logo"), m_l10n.menuShareShowLogo(), QString(), options.showLogo,
              [](O& o, bool on) { o.showLogo = on; }, body);
    addSwitch(v, QStringLiteral("phone"), m_l10n.menuShareShowPhone(), QString(), options.showPhone,
              [](O& o, bool on) { o.showPhone = on; }, body);
    addSwitch(v, QStringLiteral("address"), m_l10n.menuShareShowAddress(), QString(), options.showAddress,
              [](O& o, bool on) { o.showAddress = on; }, body);
    addSwitch(v, QStringLiteral("footer"), m_l10n.menuShareShowFooter(), QString(), options.showMesavoFooter,
              [](O& o, bool on) { o.showMesavoFooter = on; }, body);

    auto* refreshButton = new QPushButton(makeIcon(MaterialIcon::refresh, theme::primary, 18), m_l10n.menuShareRefreshPreview(), body);
    refreshButton->setObjectName(QStringLiteral("menu-share-refresh"));
    refreshButton->setProperty(variant::property, variant::outlined);
    // No second preview can be started from here while one is loading; the rebuild after loading
    // turns the button on again.
    refreshButton->setEnabled(!m_controller->previewLoading());
    connect(refreshButton, &QPushButton::clicked, this,
            [this] { startDetached(m_controller->refreshPreview(), "[MenuShareSheet] preview"); });
    v->addWidget(refreshButton, 0, Qt::AlignLeft);

    const auto& pages = m_controller->previewPages();
    // The sheet's width less 80 for margins, at least 200 so that the box stays usable when the
    // sheet has not been laid out yet. At a width() of 760 the box counts as 680 wide and is 430
    // high for any format.
    const int boxWidth = std::max(200, width() - 80);
    auto* box = new QLabel(body);
    box->setObjectName(QStringLiteral("menu-share-preview"));
    box->setAlignment(Qt::AlignCenter);
    box->setFixedHeight(previewHeightFor(boxWidth, options.format));
    box->setStyleSheet(QStringLiteral("background: #F5F5F5; border: 1px solid %1; border-radius: 12px;").arg(theme::border.name()));
    // The selected page may lie beyond the list when a new preview has fewer pages: page 5 of 3
    // becomes index 2. The inner max keeps the upper bound at 0 for an empty list, since clamp
    // needs a low bound that is not above the high one.
    const int index = std::clamp(m_controller->selectedPage(), 0, std::max(0, int(pages.size()) - 1));
    if (!pages.isEmpty()) {
        const QImage& page = pages.at(index);
        // Scaled to fit inside the box with 8 px to spare on each side. In a 680 by 430 box the
        // limit is 664 by 414, so a square page becomes 414 by 414.
        box->setPixmap(QPixmap::fromImage(page.scaled(QSize(boxWidth - 16, box->height() - 16), Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation)));
    } else {
        auto* ring = new QVBoxLayout(box);
        ring->addWidget(new ProgressRing(32, 4, theme::primary, box), 0, Qt::AlignCenter);
    }
    v->addWidget(box);
    if (pages.size() > 1) {
        auto* pager = new QHBoxLayout;
        auto* prev = new QToolButton(body);
        prev->setObjectName(QStringLiteral("menu-share-prev"));
        prev->setIcon(makeIcon(MaterialIcon::chevronLeft, theme::onSurface, 22));
        prev->setToolTip(m_l10n.back());
        // Disabling the arrows at both ends keeps index - 1 and index + 1 within the list. The
        // label counts from 1, the index from 0.
        prev->setEnabled(index > 0);
        auto* label = new QLabel(m_l10n.menuSharePage(index + 1, pages.size()), body);
        label->setObjectName(QStringLiteral("menu-share-page"));
        auto* next = new QToolButton(body);
        next->setObjectName(QStringLiteral("menu-share-next"));
        next->setIcon(makeIcon(MaterialIcon::chevronRight, theme::onSurface, 22));
        next->setToolTip(m_l10n.continueButton());
        next->setEnabled(index < pages.size() - 1);
        connect(prev, &QToolButton::clicked, this, [this, index] { m_controller->setSelectedPage(index - 1); });
        connect(next, &QToolButton::clicked, this, [this, index] { m_controller->setSelectedPage(index + 1); });
        pager->addStretch(1);
        pager->addWidget(prev);
        pager->addWidget(label);
        pager->addWidget(next);
        pager->addStretch(1);
        v->addLayout(pager);
    }
    auto* count = new QLabel(m_l10n.menuShareProductCount(m_controller->data().productsCount), body);
    count->setObjectName(QStringLiteral("menu-share-count"));
    count->setAlignment(Qt::AlignCenter);
    v->addWidget(count);
    v->addStretch(1);
    return body;
}

// Brings all widgets in line with the controller. While it is loading, only the ring is shown and
// the rest is left untouched, as there is no data to build a step from. After that the step body
// is always built anew, so anything that must survive, such as the title field, has to live
// outside it.
void MenuShareSheet::refresh()
{
    const bool loading = m_controller->loading();
    m_loading->setVisible(loading);
    m_frame->setVisible(!loading);
    if (loading)
        return;
    const int step = m_controller->step();
    m_contentTab->setChecked(step == 0);
    m_previewTab->setChecked(step == 1);
    for (auto* tab : {m_contentTab, m_previewTab})
        tab->setStyleSheet(tab->isChecked()
                               ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; font-weight: 600; }")
                                     .arg(theme::badgeBackground.name(), theme::primary.name())
                               : QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; }")
                                     .arg(theme::mutedText.name(), theme::border.name()));
    m_error->setVisible(m_controller->error().has_value());
    m_error->setText(m_controller->error().value_or(QString()));
    // setText() moves the cursor to the end, so it is called only when the texts differ, for
    // example when the controller supplies a title. After the user's own typing they are normally
    // equal.
    if (m_title->text() != m_controller->titleText())
        m_title->setText(m_controller->titleText());
    m_title->setVisible(step == 0);
    if (m_stepBody) {
        // Taken out of the layout and hidden at once, because deleteLater() removes the old body
        // only when control returns to the event loop; until then it would show together with the
        // new one.
        m_stepHolder->removeWidget(m_stepBody);
        m_stepBody->hide();
        m_stepBody->deleteLater();
    }
    m_stepBody = step == 0 ? buildContentStep(m_stepHolder->parentWidget()) : buildPreviewStep(m_stepHolder->parentWidget());
    m_stepHolder->addWidget(m_stepBody, 1);
    m_back->setVisible(step == 1);
    const bool sharing = m_controller->sharing();
    m_primary->setText(step == 0 ? m_l10n.continueButton() : m_l10n.menuShareGenerate());
    // While sharing, the icon is dropped and the button disabled; the text stays.
    m_primary->setIcon(sharing ? QIcon() : makeIcon(step == 0 ? MaterialIcon::arrowForward : MaterialIcon::share, Qt::white, 18));
    m_primary->setEnabled(!sharing);
    refreshOutput();
}

// Updates the output bar alone, which is enough when only m_outputMessage has changed. The bar is
// hidden while there is no output, while sharing, and while an error is shown, so an old result
// never stands beside a new error.
void MenuShareSheet::refreshOutput()
{
    const auto& output = m_controller->output();
    const bool shown = output && !m_controller->sharing() && !m_controller->error();
    m_outputBar->setVisible(shown);
    if (!shown)
        return;
    const bool files = !output->files.isEmpty();
    // An output with files can be saved and opened; one without files offers the chat button
    // instead.
    m_save->setVisible(files);
    m_open->setVisible(files);
    m_chat->setVisible(!files);
    // A message from the last button press comes first. Without one, an output without files shows
    // the controller's notice or nothing, a single file its name, and several files their number.
    QString note = m_outputMessage;
    if (note.isEmpty())
        note = !files ? m_controller->notice().value_or(QString())
               : output->files.size() == 1 ? m_l10n.menuShareReadyFile(output->files.first().fileName)
                                           : m_l10n.menuSharePagesReady(int(output->files.size()));
    m_outputNote->setText(note);
}

// Saves the output and reports the result in the bar. A save that did not happen or returned no
// paths leaves the message empty, so the bar goes back to its usual note, and an exception becomes
// the message.
QCoro::Task<> MenuShareSheet::saveOutput()
{
    // The sheet can be closed and deleted while the save is pending, so members must not be
    // touched after the co_await until this pointer has been checked.
    QPointer<MenuShareSheet> self(this);
    QString message;
    try {
        auto saving = m_controller->saveOutput();
        const ShareSaveResult result = co_await std::move(saving);
        if (!self)
            co_return;
        // One path is shown in full. For several, the note gives their number and the folder of
        // the first, so three files in one folder read as 3 and that folder.
        if (result.saved && !result.paths.isEmpty())
            message = result.paths.size() == 1
                          ? m_l10n.menuShareSavedTo(result.paths.first())
                          : m_l10n.menuShareFilesSavedTo(int(result.paths.size()), QFileInfo(result.paths.first()).absolutePath());
    } catch (const std::exception& e) {
        message = userErrorText(e);
    }
    // Needed again here: an exception skips the check inside the try block, and the sheet may be
    // gone by then too.
    if (!self)
        co_return;
    m_outputMessage = message;
    refreshOutput();
}

// Opens the sheet and returns without waiting for it. The sheet deletes itself on close, and the
// close button reaches it through closeRequested, since the content knows nothing of the dialog
// around it.
void showMenuShareSheet(QWidget* parent, catalog::MenuShareSheetController::Dependencies deps, QList<Product> products,
                        QList<Category> categories)
{
    auto controller = std::make_unique<catalog::MenuShareSheetController>(deps, products, categories);
    auto* content = new MenuShareSheet(std::move(controller), deps.l10n);
    // The same products and categories go to the controller and to the content: the controller
    // works out the menu from them, the content its chips and optional switches.
    content->setCatalog(products, categories);
    auto* sheet = new BottomSheet(content, parent, false, 760);
    sheet->setObjectName(QStringLiteral("menu-share-dialog"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setExtent(BottomSheet::Extent{0.94, 0.5, 0.94});
    QObject::connect(content, &MenuShareSheet::closeRequested, sheet, &QDialog::reject);
    sheet->open();
    // Started after open(), which does not block, so the sheet is already up while the data loads.
    startDetached(content->controller().load(), "[MenuShareSheet] load");
}

} // namespace mesavo::ui
