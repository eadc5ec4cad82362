/*
 * Lays out a page title above a centred card with an icon badge, a fixed notice and an
 * explanation. The constructor takes the notice from the catalogue and hands everything to build,
 * which runs once and creates all widgets as children of the page, so Qt deletes them with it.
 */
#include "shell/desktop_placeholder_page.h"

#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QLabel>

namespace mesavo::ui {

DesktopPlaceholderPage::DesktopPlaceholderPage(const AppLocalizations& l10n, const QString& title, MaterialIcon icon,
                                               const QString& explanation, QWidget* parent)
    : QWidget(parent)
{
    build(title, icon, l10n.desktopPlaceholderNotice(), explanation);
}

void DesktopPlaceholderPage::build(const QString& title, MaterialIcon icon, const QString& noticeText, const QString& explanation)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 28, 32, 32);
    outer->setSpacing(20);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("desktop-page-title"));
    heading->setProperty(textRole::property, textRole::headline);
    outer->addWidget(heading);

    auto* card = new Card(this, 40);
    card->setMaximumWidth(620);
    auto* column = card->contentLayout();
    column->setSpacing(14);
    auto* badge = new QFrame(card);
    badge->setFixedSize(64, 64);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px; border: none;").arg(theme::badgeBackground.name()));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    // The 32 pixel icon in the 64 pixel badge leaves 16 pixels on each side.
    badgeLayout->addWidget(new IconLabel(icon, 32, theme::badgeIcon, badge), 0, Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto* notice = new QLabel(noticeText, card);
    notice->setObjectName(QStringLiteral("desktop-placeholder-title"));
    notice->setProperty(textRole::property, textRole::title);
    notice->setAlignment(Qt::AlignCenter);
    column->addWidget(notice);
    auto* detail = new QLabel(explanation, card);
    detail->setObjectName(QStringLiteral("desktop-placeholder-text"));
    // Explanations can be longer than the card is wide, so this label wraps instead of forcing the
    // card wider.
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignCenter);
    detail->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; border: none;").arg(theme::mutedText.name()));
    column->addWidget(detail);

    auto* centre = new QHBoxLayout();
    centre->addStretch();
    // The card has the only stretch factor in the row, so it grows first, up to its 620 pixel
    // limit, and the side stretches share the rest. In a page 1000 pixels wide, the margins leave
    // 936, the card takes 620 and about 158 remain on each side.
    centre->addWidget(card, 1);
    centre->addStretch();
    outer->addStretch(1);
    outer->addLayout(centre);
    // Twice the stretch of the space above sets the card higher than the middle: 300 spare pixels
    // split into 100 above and 200 below.
    outer->addStretch(2);
}

} // namespace mesavo::ui
