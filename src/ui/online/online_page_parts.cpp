/*
 * Builds the shared widgets of the online pages and styles them from the theme colours. The two
 * tiles are push buttons with icons and labels laid out on top of them, and those children let
 * mouse events through to the button. Each tile sets its colours in one method, paintState or
 * setSelected, which the constructor calls last and which runs again when the state changes. The
 * section card fills in its own head and leaves a column for the caller's widgets. Ownership
 * follows the Qt parent passed in.
 */
#include "online/online_page_parts.h"

#include "kit/desktop_theme.h"
#include "kit/icon_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

// Plain text keeps a title such as "<b>A</b>" showing as typed instead of being read as markup.
// The tiles pass an empty style for labels whose colour depends on state and set it later.
QLabel* onlinePartsLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    // Mouse events go to the widget beneath, which in a tile is the button itself.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// Unlike the label above, this one keeps the default look and its own mouse events, and carries an
// object name.
QLabel* makeOnlinePlainLabel(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// White here is only a starting colour and the labels have no style yet; paintState gives all four
// children their real colours.
OnlineActionTile::OnlineActionTile(MaterialIcon icon, const QString& title, const QString& subtitle, bool primary, QWidget* parent)
    : QPushButton(parent), m_primary(primary)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(68);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    m_icon = new IconLabel(icon, 24, Qt::white, this);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = onlinePartsLabel(title, QString(), this);
    m_subtitle = onlinePartsLabel(subtitle, QString(), this);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch hands the spare width to the texts, which keeps the chevron at the right edge.
    row->addLayout(texts, 1);
    m_chevron = new IconLabel(MaterialIcon::chevronRight, 22, Qt::white, this);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_chevron);
    // Has to come last, because it uses both icons and both labels.
    paintState();
}

// EnabledChange also arrives when a parent is enabled or disabled, so the tile fades along with
// its page. The style sheet set by paintState raises a StyleChange, not another EnabledChange, so
// this does not loop.
void OnlineActionTile::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        paintState();
}

// Works out every colour afresh from m_primary and the enabled state. An enabled primary tile has
// an opaque background, white ink and a subtitle at alpha 220; disabled, the background drops to
// 128 and ink, subtitle and icon are all set to 140 whatever they had before.
void OnlineActionTile::paintState()
{
    const int alpha = isEnabled() ? 255 : 128;
    QColor background = m_primary ? theme::primary : theme::surface;
    background.setAlpha(alpha);
    QColor ink = m_primary ? QColor(Qt::white) : theme::onSurface;
    QColor soft = m_primary ? QColor(255, 255, 255, 220) : theme::mutedText;
    QColor iconColor = m_primary ? QColor(Qt::white) : theme::primary;
    if (!isEnabled()) {
        ink.setAlpha(140);
        soft.setAlpha(140);
        iconColor.setAlpha(140);
    }
    const QString border = m_primary ? QStringLiteral("none") : QStringLiteral("1px solid %1").arg(theme::border.name());
    // Qt style sheets write the "::" of a namespace as "--", hence the second spelling of the
    // class. Naming the class keeps the border off the child labels. HexArgb carries the alpha
    // into the text: 128 gives a colour that starts with "#80".
    setStyleSheet(QStringLiteral("OnlineActionTile, mesavo--ui--OnlineActionTile { background: %1; border: %2;"
                                 " border-radius: 14px; text-align: left; padding: 0; min-height: 68px; }")
                      .arg(background.name(QColor::HexArgb), border));
    m_title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 15px; background: transparent;")
                               .arg(ink.name(QColor::HexArgb)));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(soft.name(QColor::HexArgb)));
    m_icon->setColor(iconColor);
    // The chevron follows the title on a primary tile and the softer subtitle colour on the other.
    m_chevron->setColor(m_primary ? ink : soft);
}

OnlineSectionCard::OnlineSectionCard(MaterialIcon icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("online-section-card"));
    setAttribute(Qt::WA_StyledBackground);
    // Keyed on a property, not the name: pages rename their cards for tests, which dropped the frame.
    setProperty("onlineSectionCard", true);
    // The property is set before the sheet so that the selector already matches. Labels and the
    // icon square are QFrames too, and without the property in the selector they would get the
    // card's background and border as well.
    setStyleSheet(QStringLiteral("QFrame[onlineSectionCard=\"true\"] { background: white; border: 1px solid %1; border-radius: 16px; }")
                      .arg(theme::border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    auto* square = new QFrame(this);
    square->setObjectName(QStringLiteral("online-section-icon"));
    square->setFixedSize(36, 36);
    // A copy, so the alpha does not touch the theme colour; 30 of 255 is about 12 percent.
    QColor tint = theme::primary;
    tint.setAlpha(30);
    square->setStyleSheet(QStringLiteral("#online-section-icon { background: %1; border: none; border-radius: 10px; }")
                              .arg(tint.name(QColor::HexArgb)));
    auto* squareLayout = new QHBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(new IconLabel(icon, 20, theme::primary, square), 0, Qt::AlignCenter);
    // Top alignment keeps the square level with the title when the subtitle wraps.
    head->addWidget(square, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* heading = onlinePartsLabel(title, QStringLiteral("font-weight: 700; font-size: 16px; color: %1; border: none;")
                                                .arg(theme::onSurface.name()), this);
    heading->setObjectName(QStringLiteral("online-section-title"));
    texts->addWidget(heading);
    texts->addWidget(onlinePartsLabel(subtitle, QStringLiteral("font-size: 12px; color: %1; border: none;").arg(theme::mutedText.name()), this));
    head->addLayout(texts, 1);
    column->addLayout(head);
    // Starts empty and is reached through content(). It is part of the card's layout, so widgets
    // added to it become children of the card.
    m_content = new QVBoxLayout();
    m_content->setSpacing(12);
    column->addLayout(m_content);
}

// The object name doubles as the style selector, so renaming a note would lose its background.
QFrame* makeOnlineInfoNote(const QString& text, QWidget* parent)
{
    auto* note = new QFrame(parent);
    note->setObjectName(QStringLiteral("online-info-note"));
    note->setAttribute(Qt::WA_StyledBackground);
    QColor tint = theme::primary;
    tint.setAlpha(22);
    note->setStyleSheet(QStringLiteral("#online-info-note { background: %1; border: none; border-radius: 12px; }")
                            .arg(tint.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new IconLabel(MaterialIcon::info, 20, theme::primary, note), 0, Qt::AlignTop);
    auto* label = onlinePartsLabel(text, QStringLiteral("font-size: 13px; color: %1; background: transparent;").arg(theme::onSurface.name()), note);
    label->setObjectName(QStringLiteral("online-info-note-text"));
    row->addWidget(label, 1);
    return note;
}

// Only the check mark and the title are kept as members, because the other icon and the subtitle
// look the same in both states.
OnlineChoiceTile::OnlineChoiceTile(MaterialIcon icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(76);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto* top = new QHBoxLayout();
    auto* mark = new IconLabel(icon, 18, theme::primary, this);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    top->addWidget(mark);
    top->addStretch();
    m_check = new IconLabel(MaterialIcon::checkCircle, 18, theme::primary, this);
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    top->addWidget(m_check);
    column->addLayout(top);
    m_title = onlinePartsLabel(title, QString(), this);
    column->addWidget(m_title);
    column->addWidget(onlinePartsLabel(subtitle, QStringLiteral("font-size: 11px; color: %1; background: transparent;")
                                                     .arg(theme::mutedText.name()), this));
    // Sets the first look, and needs m_check and m_title to exist.
    setSelected(false);
}

// Remembers and paints the state, nothing more: it neither reacts to clicks nor clears other
// tiles, so the owner of a group calls it on each tile that changes.
void OnlineChoiceTile::setSelected(bool selected)
{
    m_selected = selected;
    m_check->setVisible(selected);
    QColor tint = theme::primary;
    tint.setAlpha(24);
    // The whole sheet is replaced each time. Alpha 24 is written as "#18" before the accent's own
    // digits.
    setStyleSheet(selected ? QStringLiteral("OnlineChoiceTile, mesavo--ui--OnlineChoiceTile { background: %1; border: 1.4px solid %2;"
                                            " border-radius: 12px; text-align: left; padding: 0; min-height: 76px; }")
                                 .arg(tint.name(QColor::HexArgb), theme::primary.name())
                           : QStringLiteral("OnlineChoiceTile, mesavo--ui--OnlineChoiceTile { background: #FAFAFA; border: 1px solid %1;"
                                            " border-radius: 12px; text-align: left; padding: 0; min-height: 76px; }")
                                 .arg(theme::border.name()));
    m_title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; color: %1; background: transparent;")
                               .arg(selected ? theme::primary.name() : theme::onSurface.name()));
}

} // namespace mesavo::ui
