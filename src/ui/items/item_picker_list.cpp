/*
 * Shows a searchable, sectioned product list in two stages: the constructor lays out the fixed
 * frame once, and present() fills in whatever depends on the data. Input leaves through the
 * Actions callbacks, and search text and filter come back in as arguments of present(); the widget
 * keeps no copy of the sections or the filter. The chip row and the list content are rebuilt on
 * each present(), while the search field and both scroll areas persist. scrollToSection() finds
 * its target by the object names that present() gives the section headers.
 */
#include "items/item_picker_list.h"

#include "items/item_product_row.h"
#include "kit/animations.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

// The icon is a glyph drawn as text, so the icon font and the text have to be set together; with
// another font the same character would not show the icon.
QToolButton* pickerIconButton(MaterialIcon icon, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setProperty(variant::property, variant::icon);
    button->setFont(DesktopFonts::icon(22));
    button->setText(glyph(icon));
    return button;
}

} // namespace

// Both scroll areas stay empty until the first present(). The localizations are held by reference
// and must outlive this widget, while the actions are moved in. A callback may be left unset: each
// is tested before it is called, with select tested inside the row that receives it.
ItemPickerList::ItemPickerList(const AppLocalizations& l10n, Actions actions, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("add-item-picker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 8, 12, 8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(l10n.addItem(), this);
    title->setProperty(textRole::property, textRole::title);
    auto* subtitle = new QLabel(l10n.uiSelecioneProduto(), this);
    subtitle->setProperty(textRole::property, textRole::caption);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_options = pickerIconButton(MaterialIcon::moreVert, QStringLiteral("add-item-options"), this);
    m_options->setToolTip(l10n.uiOpcoes());
    auto* menu = new QMenu(m_options);
    auto* expand = menu->addAction(l10n.uiExpandirTudo());
    expand->setObjectName(QStringLiteral("add-item-expand-all"));
    auto* collapse = menu->addAction(l10n.uiRecolherTudo());
    collapse->setObjectName(QStringLiteral("add-item-collapse-all"));
    connect(expand, &QAction::triggered, this, [this] {
        if (m_actions.expandAll)
            m_actions.expandAll(true);
    });
    connect(collapse, &QAction::triggered, this, [this] {
        if (m_actions.expandAll)
            m_actions.expandAll(false);
    });
    m_options->setMenu(menu);
    // InstantPopup opens the menu on a plain press, so the button needs no click handler of its
    // own. The style sheet below removes the small arrow Qt adds to a button that has a menu.
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    header->addWidget(m_options);
    m_clearText = new QPushButton(l10n.uiLimpar(), this);
    m_clearText->setObjectName(QStringLiteral("add-item-clear"));
    m_clearText->setProperty(variant::property, variant::text);
    header->addWidget(m_clearText);
    auto* close = pickerIconButton(MaterialIcon::close, QStringLiteral("add-item-close"), this);
    close->setToolTip(l10n.close());
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });
    header->addWidget(close);
    layout->addLayout(header);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 16, 4);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("add-item-search"));
    m_search->setPlaceholderText(l10n.searchProductHint());
    m_search->addAction(makeIcon(MaterialIcon::search, theme::mutedText, 20), QLineEdit::LeadingPosition);
    // Reserves 30 pixels at the right end for the clear button, which is laid over the field by
    // the layout below; without the margin long text would run underneath it.
    m_search->setTextMargins(0, 0, 30, 0);
    m_searchClear = new QToolButton(m_search);
    m_searchClear->setObjectName(QStringLiteral("add-item-search-clear"));
    m_searchClear->setFont(DesktopFonts::icon(18));
    m_searchClear->setText(glyph(MaterialIcon::close));
    m_searchClear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }").arg(theme::mutedText.name()));
    auto* endLayout = new QHBoxLayout(m_search);
    endLayout->setContentsMargins(0, 0, 10, 0);
    endLayout->addStretch(1);
    endLayout->addWidget(m_searchClear);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    // Reports typing and both clear buttons alike, since clear() also ends in textChanged. Text
    // set by present() is kept out of here by a signal blocker.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_actions.searchChanged)
            m_actions.searchChanged(text);
    });
    connect(m_searchClear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    connect(m_clearText, &QPushButton::clicked, this, [this] { m_search->clear(); });

    m_chips = new QScrollArea(this);
    m_chips->setObjectName(QStringLiteral("add-item-chips"));
    m_chips->setWidgetResizable(true);
    m_chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chips->setFixedHeight(50);
    layout->addWidget(m_chips);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("add-item-count"));
    m_count->setProperty(textRole::property, textRole::caption);
    m_count->setContentsMargins(20, 4, 20, 6);
    layout->addWidget(m_count);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    layout->addWidget(divider);
    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("add-item-list"));
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list, 1);
}

// Brings the whole widget in line with the given state and can be called repeatedly. Sections are
// expected unfiltered: the chips need the full list, and the filter is applied further down while
// the rows are built.
void ItemPickerList::present(const QList<PickerSection>& sections, const QString& searchText,
                          const std::optional<QString>& filter, const StockSettings& settings, const CurrencyFormat& money)
{
    // Setting the text only when it differs keeps the cursor where the user is typing. The blocker
    // stops textChanged, which would otherwise report the owner's own text back through
    // searchChanged.
    if (m_search->text() != searchText) {
        const QSignalBlocker blocker(m_search);
        m_search->setText(searchText);
    }
    // Tests the untrimmed text, so two spaces count as a search and show the clear buttons,
    // although the trimmed text used for highlighting is then empty and marks nothing.
    const bool searching = !searchText.isEmpty();
    m_options->setVisible(!sections.isEmpty());
    m_clearText->setVisible(searching);
    m_searchClear->setVisible(searching);

    // With fewer than two sections there is nothing to choose between, and during a search the
    // chips give way to the results.
    const bool chipsShown = !searching && sections.size() >= 2;
    m_chips->setVisible(chipsShown);
    // takeWidget() hands ownership back, so the old row must be deleted here. On the first call it
    // returns null, which delete accepts.
    delete m_chips->takeWidget();
    if (chipsShown) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        // The row is as wide as its chips want, so the scroll area never squeezes them down to the theme's
        // button minimum (which would cut their titles); it scrolls instead.
        rowLayout->setSizeConstraint(QLayout::SetFixedSize);
        rowLayout->setContentsMargins(16, 4, 16, 6);
        rowLayout->setSpacing(8);
        for (const auto& section : sections) {
            // An unset filter compares unequal to any id, so no chip is selected then.
            const bool selected = filter == section.id;
            auto* chip = new QPushButton(selected ? section.title + QStringLiteral(" ✕") : section.title, row);
            chip->setObjectName(QStringLiteral("add-item-chip-") + section.id);
            chip->setProperty(variant::property, variant::chip);
            chip->setCheckable(true);
            chip->setChecked(selected);
            if (selected)
                chip->setIcon(makeIcon(MaterialIcon::check, Qt::white, 16));
            // The handler runs long after this loop, so it captures its own copy of the id and not
            // the reference to the section.
            const QString id = section.id;
            connect(chip, &QPushButton::clicked, this, [this, selected, id] {
                if (!m_actions.filterChanged)
                    return;
                // Clicking the selected chip removes the filter and leaves the scroll position
                // alone; clicking another one sets the filter and then scrolls to that section.
                if (selected) {
                    m_actions.filterChanged(std::nullopt);
                    return;
                }
                m_actions.filterChanged(id);
                QPointer<ItemPickerList> self(this);
                // Waits for the next turn of the event loop, because a list rebuilt by the
                // callback may not be laid out yet and its headers could still report position 0.
                // Both the context object and the guarded pointer keep the call from reaching a
                // destroyed picker.
                QTimer::singleShot(0, this, [self, id] {
                    if (self)
                        self->scrollToSection(id);
                });
            });
            rowLayout->addWidget(chip);
        }
        rowLayout->addStretch(1);
        m_chips->setWidget(row);
    }
    m_count->setText(m_l10n.orderItemsCount(countPickerProducts(sections)));

    // Read before the old content is taken out, since replacing the widget changes the range of
    // the scroll bar and can lose the value.
    const int scroll = m_list->verticalScrollBar()->value();
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 16);
    contentLayout->setSpacing(0);
    // The stretches above and below centre the icon and text vertically, which works because the
    // resizable scroll area grows the content to the height of the viewport.
    if (sections.isEmpty()) {
        contentLayout->addStretch(1);
        auto* icon = new IconLabel(MaterialIcon::searchOff, 48, theme::outline, content);
        contentLayout->addWidget(icon, 0, Qt::AlignHCenter);
        auto* empty = new QLabel(m_l10n.uiNenhumProdutoEncontrado(), content);
        empty->setObjectName(QStringLiteral("add-item-empty"));
        empty->setProperty(textRole::property, textRole::caption);
        contentLayout->addWidget(empty, 0, Qt::AlignHCenter);
        contentLayout->addStretch(1);
    }
    const QString trimmed = searchText.trimmed();
    for (int index = 0; index < sections.size(); ++index) {
        const auto& section = sections[index];
        // Skips without renumbering: index stays the position in the full list, so a filter on the
        // third section still reports 2 through sectionToggled.
        if (filter && section.id != *filter)
            continue;
        auto* header = new QPushButton(content);
        // scrollToSection() looks the header up by this exact name, so the prefix must stay the
        // same in both places.
        header->setObjectName(QStringLiteral("add-item-section-") + section.id);
        header->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 0; background: #F7F8F9; text-align: left;"
                                             " padding: 0 16px; font-size: 13px; font-weight: 700; min-height: 40px; }"));
        auto* headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(16, 0, 16, 0);
        auto* headerTitle = new QLabel(section.title, header);
        headerTitle->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; font-weight: 700; }"));
        // The title and the arrow lie on top of the button and would take its clicks; letting
        // mouse events through makes the whole header clickable.
        headerTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* arrow = new IconLabel(section.expanded ? MaterialIcon::keyboardArrowDown : MaterialIcon::chevronRight, 20,
                                    theme::mutedText, header);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        headerLayout->addWidget(headerTitle, 1);
        headerLayout->addWidget(arrow);
        contentLayout->addWidget(header);
        auto* rows = new QWidget(content);
        rows->setObjectName(QStringLiteral("add-item-section-rows-") + section.id);
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(0);
        for (const auto& product : section.products)
            rowsLayout->addWidget(new ItemProductRow(product, trimmed, settings, money, m_l10n, m_actions.select, rows));
        // Collapsed sections get their rows too, hidden, so that a click can open them without
        // another present().
        rows->setVisible(section.expanded);
        contentLayout->addWidget(rows);
        auto* divider = new QFrame(content);
        divider->setProperty("divider", true);
        contentLayout->addWidget(divider);
        // Toggles in place first and reports afterwards, so the section reacts even with no
        // callback set. The captured rows and arrow share the content widget with the header and
        // are destroyed along with it.
        connect(header, &QPushButton::clicked, this, [this, rows, arrow, index] {
            rows->setVisible(!rows->isVisible());
            arrow->setIcon(rows->isVisible() ? MaterialIcon::keyboardArrowDown : MaterialIcon::chevronRight);
            if (m_actions.sectionToggled)
                m_actions.sectionToggled(index);
        });
    }
    // Takes up the spare height below a short list, so the sections stay packed at the top.
    if (!sections.isEmpty())
        contentLayout->addStretch(1);
    delete m_list->takeWidget();
    m_list->setWidget(content);
    // Restores the earlier position so a refresh does not jump to the top. The bar limits the
    // value to its current range, so a position beyond a shorter list is cut back.
    m_list->verticalScrollBar()->setValue(scroll);
}

// Does nothing when the list has no content yet or the section has no header, for example because
// the filter left it out.
void ItemPickerList::scrollToSection(const QString& sectionId)
{
    auto* header = m_list->widget() ? m_list->widget()->findChild<QWidget*>(QStringLiteral("add-item-section-") + sectionId) : nullptr;
    if (!header)
        return;
    auto* bar = m_list->verticalScrollBar();
    // The header is a direct child of the content, so its y is already in scroll coordinates. A
    // header at 500 in a viewport 400 high gives 500 - 40 = 460; the first header at 0 gives -40,
    // which is clamped to the minimum of the bar.
    const int target = std::clamp(header->y() - m_list->viewport()->height() / 10, bar->minimum(), bar->maximum());
    animations::run(this, 350, QEasingCurve::OutCubic, bar->value(), target, [bar](double v) { bar->setValue(int(v)); });
}

} // namespace mesavo::ui
