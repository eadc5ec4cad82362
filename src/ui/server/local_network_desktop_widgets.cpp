/*
 * Builds two small display frames: a chip whose colour, icon and wording follow one running flag,
 * and a row of two figures made by a shared tile helper. Both are drawn once, in their
 * constructors, from the values passed in and keep no link to the host, so a change of status or
 * counts is shown by building new ones.
 */
#include "server/local_network_desktop_widgets.h"

#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "server/server_icons.h"
#include "server/server_palette.h"

#include <QBoxLayout>
#include <QLabel>

namespace mesavo::ui {

namespace desktop_widgets_detail {

// The name serves as the object name and also as the id selector in the style sheet, so it has to
// be a valid identifier there, without spaces or dots. The figure takes the same name with a
// suffix, so that it can be found on its own: desktop-team-connected gives
// desktop-team-connected-value.
QFrame* lanMetricTile(MaterialIcon icon, const QString& label, int value, const QColor& color, const QString& name, QWidget* parent)
{
    auto* tile = new QFrame(parent);
    tile->setObjectName(name);
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                            .arg(name, theme::border.name()));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new IconLabel(icon, 24, color, tile));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* caption = new QLabel(label, tile);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; border: none;").arg(theme::mutedText.name()));
    auto* figure = new QLabel(QString::number(value), tile);
    figure->setObjectName(name + QStringLiteral("-value"));
    figure->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800; color: %1; border: none;").arg(color.name()));
    texts->addWidget(caption);
    texts->addWidget(figure);
    row->addLayout(texts, 1);
    return tile;
}

} // namespace desktop_widgets_detail

DesktopServerStatusChip::DesktopServerStatusChip(const AppLocalizations& l10n, bool running, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("desktop-server-status-chip"));
    // The colour chosen here goes into the fill, border, icon and text alike, so a new state needs
    // its colour set in this one place.
    const QColor color = running ? server_palette::lanGreen : server_palette::lanAmber;
    setStyleSheet(QStringLiteral("QFrame#desktop-server-status-chip { background: %1; border: 1px solid %2; border-radius: 15px; }")
                      .arg(server_palette::lanTint(color, 30), server_palette::lanTint(color, 90)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    row->addWidget(new IconLabel(running ? MaterialIcon::wifi : MaterialIcon::wifiOff, 16, color, this));
    auto* text = new QLabel(running ? l10n.desktopServerOnline() : l10n.serverPageStatusStopped(), this);
    text->setObjectName(QStringLiteral("desktop-server-status-chip-text"));
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 12px; border: none; background: transparent;")
                            .arg(color.name()));
    row->addWidget(text);
}

DesktopTeamMetrics::DesktopTeamMetrics(const AppLocalizations& l10n, int connectedCount, int pendingCount, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("desktop-team-metrics"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Both tiles get a stretch of 1, so they share the row's width evenly as far as their minimum
    // widths allow.
    row->addWidget(desktop_widgets_detail::lanMetricTile(server_icons::phoneAndroid, l10n.serverPageConnectedCount(), connectedCount,
                                                      server_palette::lanGreen, QStringLiteral("desktop-team-connected"), this),
                   1);
    row->addWidget(desktop_widgets_detail::lanMetricTile(MaterialIcon::hourglassEmpty, l10n.serverPageWaitingApproval(),
                                                      pendingCount, server_palette::lanAmber, QStringLiteral("desktop-team-pending"), this),
                   1);
}

} // namespace mesavo::ui
