/*
 * Draws the dark navigation column in a full and a compact form. DesktopSidebar keeps the lasting
 * values (destinations, selected index, store name, form), and rebuild throws the child widgets
 * away and makes them again from those values, so setters work in any order. Tiles report clicks
 * as an index into the destination list, and the sidebar only emits it: the highlight moves when
 * the owner calls setSelectedIndex. Each tile paints itself from two progress values between 0 and
 * 1, one for selection and one for hover, which short animations drive.
 */
#include "shell/desktop_sidebar.h"

#include "kit/brand_mark.h"
#include "kit/desktop_fonts.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>

namespace mesavo::ui {

namespace {

constexpr int kTileHeight = 46;
constexpr int kAnimationMs = 140;

// Blends each channel in a straight line, alpha included: t = 0 gives from, t = 1 gives to, and an
// alpha of 0.2 blended with 1.0 at t = 0.5 gives 0.6.
QColor mix(const QColor& from, const QColor& to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// Ties an animation to one progress value: each step writes through the pointer and schedules a
// repaint of the owner. The pointer must stay valid as long as the animation runs, which holds
// here because it points at a member of the owner.
QVariantAnimation* makeAnimation(QWidget* owner, qreal* progress)
{
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(kAnimationMs);
    // This curve slows down towards the end without overshooting, so the progress stays within 0
    // and 1, the range that setAlphaF accepts.
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [owner, progress](const QVariant& value) {
        *progress = value.toDouble();
        owner->update();
    });
    return animation;
}

// Starts from the progress reached so far, so a change of direction halfway does not jump: a hover
// left at 0.4 fades from 0.4 to 0. The start is passed by value, because the running animation
// writes to the same variable.
void animateTo(QVariantAnimation* animation, qreal from, qreal target)
{
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(target);
    animation->start();
}

QFrame* sidebarDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(sidebarPalette::divider.name()));
    return line;
}

// The content follows the width of the area and scrolls only vertically. The style makes the
// viewport and the content transparent, so the panel colour painted by the sidebar shows through.
QScrollArea* scrollColumn(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                         "QScrollBar::handle { background: rgba(243, 245, 245, 0.22); }"));
    return scroll;
}

} // namespace

// --- tile -------------------------------------------------------------------------------------------

DesktopNavigationTile::DesktopNavigationTile(const DesktopNavigationDestination& destination, bool compact, QWidget* parent)
    : QAbstractButton(parent), m_destination(destination), m_compact(compact), m_selection(makeAnimation(this, &m_selectionProgress)),
      m_hover(makeAnimation(this, &m_hoverProgress))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The tile draws its label itself, and the compact form shows only an icon, so the name is
    // also given to assistive tools here and as a tooltip below.
    setAccessibleName(destination.label);
    setText(destination.label);
    if (compact) {
        setToolTip(destination.label);
        setFixedSize(kTileHeight, kTileHeight);
    } else {
        setFixedHeight(kTileHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QSize DesktopNavigationTile::sizeHint() const
{
    return m_compact ? QSize(kTileHeight, kTileHeight) : QSize(220, kTileHeight);
}

// Returns when nothing changes. The sidebar calls this on all its tiles for each selection, so
// only the tile losing the highlight and the one gaining it animate.
void DesktopNavigationTile::setSelected(bool selected, bool animate)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Must come before setChecked, which a button that is not checkable ignores.
    setCheckable(true);
    setChecked(selected); // what assistive tools read as "selected"
    if (animate) {
        animateTo(m_selection, m_selectionProgress, selected ? 1.0 : 0.0);
    } else {
        // A running animation has to stop first, or its next step would overwrite the value set
        // directly.
        m_selection->stop();
        m_selectionProgress = selected ? 1.0 : 0.0;
        update();
    }
}

void DesktopNavigationTile::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    animateTo(m_hover, m_hoverProgress, 1.0);
    QAbstractButton::enterEvent(event);
}

void DesktopNavigationTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    animateTo(m_hover, m_hoverProgress, 0.0);
    QAbstractButton::leaveEvent(event);
}

// Paints from back to front: background, focus outline, selection bar, icon, label and chevron.
// Colours and the bar follow the animated progress, while the bold label and the chevron follow
// m_selected and switch at once. The compact form ends after its centred icon.
void DesktopNavigationTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal selection = m_selectionProgress;
    const qreal hover = m_hoverProgress;

    QColor background = sidebarPalette::hovered;
    // At hover 0 the hover colour is fully transparent and the panel shows through. The blend then
    // moves it towards the selected colour, so at selection 1 hovering no longer changes the
    // background.
    background.setAlphaF(hover);
    background = mix(background, sidebarPalette::selected, selection);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, background);
    if (hasFocus()) {
        painter.setPen(QPen(sidebarPalette::accent, 1));
        painter.drawPath(shape);
    }

    const QColor foreground = mix(sidebarPalette::text, sidebarPalette::accent, selection);
    if (m_compact) {
        painter.setFont(DesktopFonts::icon(21));
        painter.setPen(foreground);
        painter.drawText(rect(), Qt::AlignCenter, glyph(m_destination.icon));
        return;
    }

    // The bar grows from the middle of the tile: at progress 0.5 it is 13 high and starts at 16.5
    // in a tile of 46, at 1 it is 26 high and starts at 10. Up to half a pixel it is left out.
    const qreal barHeight = 26 * selection;
    if (barHeight > 0.5) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(sidebarPalette::accent);
        painter.drawRoundedRect(QRectF(0, (height() - barHeight) / 2, 3, barHeight), 1.5, 1.5);
    }
    painter.setFont(DesktopFonts::icon(20));
    painter.setPen(foreground);
    const QRect iconBox(14, (height() - 20) / 2, 20, 20);
    painter.drawText(iconBox, Qt::AlignCenter, glyph(m_destination.icon));

    // Reserves room at the right for the chevron of a selected tile. The icon box ends at 33, so
    // the text starts at 46; in a tile 220 wide it gets 144 pixels when selected and 164 when not.
    const int chevronSpace = m_selected ? 30 : 10;
    QFont label = DesktopFonts::body(13, m_selected ? QFont::Bold : QFont::Medium);
    painter.setFont(label);
    const QRect textBox(iconBox.right() + 13, 0, width() - iconBox.right() - 13 - chevronSpace, height());
    // Elided with the metrics of the font it is drawn in. Bold text is wider, so a label may be
    // cut when selected and fit otherwise.
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(label).elidedText(m_destination.label, Qt::ElideRight, textBox.width()));
    if (m_selected) {
        painter.setFont(DesktopFonts::icon(18));
        painter.setPen(sidebarPalette::accent);
        painter.drawText(QRect(width() - 28, 0, 18, height()), Qt::AlignCenter, glyph(MaterialIcon::chevronRight));
    }
}

// --- sidebar ----------------------------------------------------------------------------------------

DesktopSidebar::DesktopSidebar(const AppLocalizations& l10n, QWidget* parent) : QWidget(parent), m_l10n(l10n)
{
    setObjectName(QStringLiteral("desktop-sidebar"));
    // Tells Qt not to clear the background first, which requires paintEvent to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0); // the right border
    layout->setSpacing(0);
    // Needs the layout made above, since rebuild adds the content to it.
    rebuild();
}

// The shell calls this on each support change, often with an equal list. Comparing label and icon
// first avoids a rebuild, which would delete the tiles and with them the keyboard focus and
// running animations.
void DesktopSidebar::setDestinations(const QList<DesktopNavigationDestination>& destinations)
{
    bool same = destinations.size() == m_destinations.size();
    for (int i = 0; same && i < destinations.size(); ++i)
        same = destinations[i].label == m_destinations[i].label && destinations[i].icon == m_destinations[i].icon;
    if (same)
        return;
    m_destinations = destinations;
    rebuild();
}

// The index is stored even when no tile matches it yet, and rebuild applies it to the new tiles.
// Entries of m_tiles can be null, because addSection pads the list.
void DesktopSidebar::setSelectedIndex(int index, bool animate)
{
    m_selectedIndex = index;
    for (int i = 0; i < m_tiles.size(); ++i) {
        if (m_tiles[i])
            m_tiles[i]->setSelected(i == index, animate);
    }
}

// The compact form has no store label, so the name is kept and buildFull reads it when the full
// form returns.
void DesktopSidebar::setStoreName(const QString& name)
{
    m_storeName = name;
    if (m_storeLabel)
        m_storeLabel->setFullText(name);
}

// Called by the shell's layout on each resize, so an unchanged form must cost nothing.
void DesktopSidebar::setCompact(bool compact)
{
    if (m_compact == compact && m_content)
        return;
    m_compact = compact;
    rebuild();
}

// Deleting the content also deletes the tiles and the store label inside it, so the pointers to
// them are reset before anything new is built. The selection is applied without animation,
// otherwise the highlight would fade in again after each rebuild.
void DesktopSidebar::rebuild()
{
    delete m_content;
    m_tiles.clear();
    m_storeLabel = nullptr;
    m_content = m_compact ? buildCompact() : buildFull();
    setFixedWidth(m_compact ? kCompactWidth : kFullWidth);
    layout()->addWidget(m_content);
    setSelectedIndex(m_selectedIndex, false);
}

// Adds a heading and the tiles of one section to the column. The loop runs over the whole list, so
// i stays the destination's index in m_destinations and not its place in the section; the click
// signal, the object name and m_tiles all depend on that. The key names the heading independently
// of the translated title.
void DesktopSidebar::addSection(QVBoxLayout* column, const QString& title, DesktopNavigationSection section, const char* key)
{
    bool any = false;
    for (const auto& destination : m_destinations)
        any = any || destination.section == section;
    if (!any)
        return; // a section with no destination takes no space
    auto* heading = new QLabel(title.toUpper(), column->parentWidget());
    heading->setObjectName(QStringLiteral("desktop-nav-section-") + QLatin1String(key));
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 0.6px; padding: 0 0 6px 12px;")
                               .arg(sidebarPalette::muted.name()));
    column->addWidget(heading);
    for (int i = 0; i < m_destinations.size(); ++i) {
        if (m_destinations[i].section != section)
            continue;
        auto* tile = new DesktopNavigationTile(m_destinations[i], false, column->parentWidget());
        tile->setObjectName(QStringLiteral("desktop-nav-%1").arg(i));
        connect(tile, &QAbstractButton::clicked, this, [this, i] { Q_EMIT destinationSelected(i); });
        // Sections need not follow the list order, so slots are padded up to i: if the first tile
        // has index 2, three null entries are added and the last of them is then filled.
        while (m_tiles.size() <= i)
            m_tiles.append(nullptr);
        m_tiles[i] = tile;
        column->addWidget(tile);
        column->addSpacing(2);
    }
    column->addSpacing(16);
}

// Stacks a fixed brand header, the scrolling sections and the store footer. Only the scroll area
// has a stretch factor, so on a low window the sections shrink and scroll while header and footer
// keep their height.
QWidget* DesktopSidebar::buildFull()
{
    auto* root = new QWidget(this);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(root);
    header->setObjectName(QStringLiteral("desktop-brand-header"));
    header->setFixedHeight(82);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 0, 16, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(new BrandMark(38, header));
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    auto* product = new QLabel(QStringLiteral("Mesavo"), header);
    product->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 700;").arg(sidebarPalette::text.name()));
    auto* edition = new QLabel(QStringLiteral("Desktop"), header);
    edition->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(sidebarPalette::muted.name()));
    names->addStretch();
    names->addWidget(product);
    names->addWidget(edition);
    names->addStretch();
    headerRow->addLayout(names, 1);
    column->addWidget(header);
    column->addWidget(sidebarDivider(root));

    auto* sections = new QWidget(root);
    auto* sectionColumn = new QVBoxLayout(sections);
    sectionColumn->setContentsMargins(12, 18, 12, 0);
    sectionColumn->setSpacing(0);
    addSection(sectionColumn, m_l10n.desktopNavSectionOperation(), DesktopNavigationSection::operation, "operation");
    addSection(sectionColumn, m_l10n.desktopNavSectionConnectivity(), DesktopNavigationSection::connectivity, "connectivity");
    addSection(sectionColumn, m_l10n.desktopNavSectionAdministration(), DesktopNavigationSection::administration, "administration");
    // Takes up the spare height, so the sections stay at the top instead of spreading out.
    sectionColumn->addStretch();
    column->addWidget(scrollColumn(sections, root), 1);
    column->addWidget(sidebarDivider(root));

    auto* footerBox = new QWidget(root);
    auto* footerOuter = new QVBoxLayout(footerBox);
    footerOuter->setContentsMargins(12, 12, 12, 12);
    auto* card = new QFrame(footerBox);
    card->setObjectName(QStringLiteral("desktop-store-footer"));
    // Selected by object name, so the background and rounded corners apply to the card alone and
    // not to the widgets inside it.
    card->setStyleSheet(QStringLiteral("#desktop-store-footer { background: %1; border-radius: 8px; }").arg(sidebarPalette::footerCard.name()));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(12, 12, 12, 6);
    cardColumn->setSpacing(6);
    auto* storeRow = new QHBoxLayout();
    storeRow->setSpacing(10);
    auto* storeBadge = new QFrame(card);
    storeBadge->setFixedSize(30, 30);
    QColor badgeFill = sidebarPalette::accent;
    badgeFill.setAlphaF(0.16);
    storeBadge->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 0.16); border-radius: 6px;")
                                  .arg(badgeFill.red()).arg(badgeFill.green()).arg(badgeFill.blue()));
    auto* badgeLayout = new QHBoxLayout(storeBadge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconLabel(MaterialIcon::storefront, 18, sidebarPalette::accent, storeBadge), 0, Qt::AlignCenter);
    storeRow->addWidget(storeBadge);
    // Created with the remembered name, since the previous label was deleted together with the old
    // content.
    m_storeLabel = new ElidedLabel(m_storeName, card);
    m_storeLabel->setObjectName(QStringLiteral("desktop-store-name"));
    m_storeLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 700;").arg(sidebarPalette::text.name()));
    storeRow->addWidget(m_storeLabel, 1);
    cardColumn->addLayout(storeRow);
    auto* switchMode = new QPushButton(m_l10n.desktopModeSwitch(), card);
    switchMode->setObjectName(QStringLiteral("desktop-switch-mode"));
    switchMode->setCursor(Qt::PointingHandCursor);
    switchMode->setIcon(makeIcon(MaterialIcon::swapHoriz, sidebarPalette::accent, 18));
    switchMode->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; text-align: left;"
                                             " padding: 0 6px; min-height: 32px; font-size: 13px; font-weight: 600; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(sidebarPalette::accent.name(), sidebarPalette::hovered.name()));
    connect(switchMode, &QPushButton::clicked, this, &DesktopSidebar::switchModeRequested);
    cardColumn->addWidget(switchMode);
    footerOuter->addWidget(card);
    column->addWidget(footerBox);
    return root;
}

// Shows each destination as an icon in one column, without section headings or the store name. The
// tiles carry the same object names and emit the same signal as in the full form, so the owner
// need not know which form is shown.
QWidget* DesktopSidebar::buildCompact()
{
    auto* root = new QWidget(this);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 16, 0, 12);
    column->setSpacing(0);
    column->addWidget(new BrandMark(30, root), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(sidebarDivider(root));

    auto* buttons = new QWidget(root);
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 12, 0, 12);
    buttonColumn->setSpacing(6);
    for (int i = 0; i < m_destinations.size(); ++i) {
        auto* tile = new DesktopNavigationTile(m_destinations[i], true, buttons);
        tile->setObjectName(QStringLiteral("desktop-nav-%1").arg(i));
        connect(tile, &QAbstractButton::clicked, this, [this, i] { Q_EMIT destinationSelected(i); });
        // Every destination gets a tile in list order and rebuild has emptied the list, so
        // appending puts tile i at position i without padding.
        m_tiles.append(tile);
        buttonColumn->addWidget(tile, 0, Qt::AlignHCenter);
    }
    buttonColumn->addStretch();
    column->addWidget(scrollColumn(buttons, root), 1);
    column->addWidget(sidebarDivider(root));
    column->addSpacing(10);

    auto* switchMode = new QToolButton(root);
    switchMode->setObjectName(QStringLiteral("desktop-switch-mode"));
    switchMode->setToolTip(m_l10n.desktopModeSwitch());
    switchMode->setCursor(Qt::PointingHandCursor);
    switchMode->setIcon(makeIcon(MaterialIcon::swapHoriz, sidebarPalette::accent, 21));
    switchMode->setIconSize(QSize(21, 21));
    switchMode->setFixedSize(46, 46);
    switchMode->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 6px; }"
                                             "QToolButton:hover { background: %1; }").arg(sidebarPalette::hovered.name()));
    connect(switchMode, &QToolButton::clicked, this, &DesktopSidebar::switchModeRequested);
    column->addWidget(switchMode, 0, Qt::AlignHCenter);
    auto* device = new IconLabel(MaterialIcon::desktopWindows, 20, sidebarPalette::muted, root);
    // A widget that is transparent for mouse events gets no tooltip, so this icon has to receive
    // them.
    device->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    device->setToolTip(QStringLiteral("Mesavo Desktop"));
    device->setFixedSize(46, 36);
    column->addWidget(device, 0, Qt::AlignHCenter);
    return root;
}

// Covers the whole rectangle, as the opaque attribute demands. The border is drawn in the last
// pixel column, which the layout's right margin of 1 keeps free of content.
void DesktopSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), sidebarPalette::panel);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), sidebarPalette::divider);
}

} // namespace mesavo::ui
