/*
 * Draws two lists of waiter devices: the clients of the running host and the devices already
 * trusted. The client section can follow the host, since each clientsChanged signal makes it throw
 * away its body and build a new one from the list received. The trusted section is drawn once from
 * its arguments and listens to nothing, so its owner builds another after a change. Neither
 * section alters host or trust data itself: buttons pass a copy of the entry to callbacks supplied
 * by the owner, and both sections share the label and button helpers at the top.
 */
#include "server/local_network_lists.h"

#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "lan/local_net_service.h"
#include "server/server_icons.h"
#include "server/server_palette.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace mesavo::ui {

namespace network_lists_detail {

using namespace server_palette;

// The text is forced to plain so that markup in it shows as typed. The style must close its last
// declaration with a semicolon, because two more declarations are appended to it.
QLabel* lanListLabel(const QString& text, QWidget* parent, const QString& style)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style + QStringLiteral(" background: transparent; border: none;"));
    return label;
}

// The button has no text, so the tip is also set as the accessible name; without it a screen
// reader would have nothing to read out.
QPushButton* lanListIconButton(MaterialIcon icon, const QColor& color, const QString& tip, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(makeIcon(icon, color, 20), QString(), parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setProperty(variant::property, variant::icon);
    b->setFixedSize(34, 34);
    return b;
}

// Builds one client's row, where waiting picks the variant: amber with approve and reject buttons,
// or green with a check mark and a disconnect button. The approve and reject callbacks must hold a
// target when waiting is true, while disconnect may be empty. Object names end in the client's id,
// so one row or button can be found among many.
QWidget* lanClientTile(const AppLocalizations& l10n, const lan::LocalNetClientEntry& client, bool waiting,
                    const LocalNetworkClientsSection::ClientAction& approve, const LocalNetworkClientsSection::ClientAction& reject,
                    const LocalNetworkClientsSection::ClientAction& disconnect, QWidget* parent)
{
    const QColor color = waiting ? lanAmber : lanGreen;
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("lan-client-") + client.id);
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(4, 6, 4, 6);
    r->setSpacing(10);
    auto* avatar = new QFrame(row);
    // The avatar is a circle because its radius of 18 is half of its fixed side of 36; change one
    // and the other has to follow.
    avatar->setFixedSize(36, 36);
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px; border: none;").arg(lanTint(color, 40)));
    auto* al = new QVBoxLayout(avatar);
    al->setContentsMargins(0, 0, 0, 0);
    al->addWidget(new IconLabel(MaterialIcon::person, 20, color, avatar), 0, Qt::AlignCenter);
    r->addWidget(avatar);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    // Names and addresses come from the terminals' hellos: plain text, cut to one line.
    auto* name = new ElidedLabel(client.displayName(), row);
    name->setObjectName(QStringLiteral("lan-client-name"));
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px; background: transparent; border: none;"));
    // The name takes the spare width, so a long one is elided while the tag beside it keeps its
    // place.
    top->addWidget(name, 1);
    top->addWidget(lanListLabel(l10n.localNetworkWaiter(), row,
                             QStringLiteral("font-size: 10px; font-weight: 700; color: %1; padding: 1px 6px; border-radius: 6px; background: %2;")
                                 .arg(color.name(), lanTint(color, 36))));
    texts->addLayout(top);
    auto* address = new ElidedLabel(client.address, row);
    address->setTextFormat(Qt::PlainText);
    address->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent; border: none;").arg(lanGrey.name()));
    texts->addWidget(address);
    r->addLayout(texts, 1);
    if (waiting) {
        auto* ok = lanListIconButton(MaterialIcon::checkCircle, lanGreen, l10n.waiterTeamApproveAction(),
                                  QStringLiteral("lan-client-approve-") + client.id, row);
        auto* no = lanListIconButton(MaterialIcon::cancel, lanRed, l10n.uiRejeitar(), QStringLiteral("lan-client-reject-") + client.id, row);
        // The callback and the client are captured by value, since both parameters are references
        // and a click comes long after this function has returned. With row as the context, the
        // connections end when the tile is deleted.
        QObject::connect(ok, &QPushButton::clicked, row, [approve, client] { approve(client); });
        QObject::connect(no, &QPushButton::clicked, row, [reject, client] { reject(client); });
        r->addWidget(ok);
        r->addWidget(no);
    } else {
        r->addWidget(new IconLabel(MaterialIcon::checkCircle, 20, lanGreen, row));
        // Cuts the phone off through the host's rejection: a plain close would let a trusted one straight back in.
        auto* off = lanListIconButton(MaterialIcon::linkOff, lanRed, l10n.lanClientDisconnect(),
                                      QStringLiteral("lan-client-disconnect-") + client.id, row);
        QObject::connect(off, &QPushButton::clicked, row, [disconnect, client] {
            if (disconnect)
                disconnect(client);
        });
        r->addWidget(off);
    }
    return row;
}

} // namespace network_lists_detail

using namespace network_lists_detail;

// Keeps the three callbacks as members because each redraw hands them to new tiles. The header is
// built once here, and what depends on the list sits in a separate body below it, which show
// replaces.
LocalNetworkClientsSection::LocalNetworkClientsSection(const AppLocalizations& l10n, lan::LocalNetService* host,
                                                       QList<lan::LocalNetClientEntry> current, ClientAction onApprove,
                                                       ClientAction onReject, ClientAction onDisconnect, QWidget* parent)
    : QFrame(parent), m_l10n(l10n), m_approve(std::move(onApprove)), m_reject(std::move(onReject)),
      m_disconnect(std::move(onDisconnect))
{
    setObjectName(QStringLiteral("lan-clients-section"));
    setStyleSheet(QStringLiteral("QFrame#lan-clients-section { background: white; border: 1px solid %1; border-radius: 12px; }")
                      .arg(theme::border.name()));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(14, 12, 14, 12);
    m_layout->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->addWidget(new IconLabel(MaterialIcon::people, 20, theme::primary, this));
    header->addWidget(lanListLabel(l10n.uiGarconsConectados(), this, QStringLiteral("font-weight: 700; font-size: 15px;")), 1);
    m_layout->addLayout(header);
    m_layout->addWidget(makeDivider(this));
    // The first list comes from the caller, so the section is filled before any signal arrives.
    // With a null host no connection is made and this first list stays on display.
    show(current);
    if (host)
        connect(host, &lan::LocalNetService::clientsChanged, this,
                [this](const QList<lan::LocalNetClientEntry>& clients) { show(clients); });
}

// Redraws from the complete list given, with no merging into what was shown before, so a client
// missing from the list loses its tile. With two pending and one approved client the body holds
// the amber band with 2, two tiles, a divider, the green line with 1 and one tile.
void LocalNetworkClientsSection::show(const QList<lan::LocalNetClientEntry>& clients)
{
    if (m_body)
        m_body->deleteLater(); // a click on one of its buttons may be what changed the list
    // The old body stays alive until the event loop deletes it, and for that time two children
    // carry the name lan-clients-body; m_body points to the new one from here on.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("lan-clients-body"));
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QList<lan::LocalNetClientEntry> waiting;
    QList<lan::LocalNetClientEntry> connected;
    // Splits the clients by state and keeps the order of the list within each group. A client in a
    // state other than these two gets no tile and is not counted.
    for (const auto& c : clients) {
        if (c.state == GarcomConnectionState::pending)
            waiting.append(c);
        else if (c.state == GarcomConnectionState::approved)
            connected.append(c);
    }
    if (clients.isEmpty()) {
        auto* empty = lanListLabel(m_l10n.uiNenhumGarcomConectado(), m_body, QStringLiteral("color: %1;").arg(lanGrey.name()));
        empty->setObjectName(QStringLiteral("lan-clients-empty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
    }
    if (!waiting.isEmpty()) {
        auto* band = new QFrame(m_body);
        band->setObjectName(QStringLiteral("lan-clients-waiting"));
        band->setStyleSheet(QStringLiteral("QFrame#lan-clients-waiting { background: %1; border-radius: 8px; }").arg(lanTint(lanAmber, 36)));
        auto* b = new QHBoxLayout(band);
        b->setContentsMargins(10, 6, 10, 6);
        b->addWidget(new IconLabel(MaterialIcon::pending, 18, lanAmber, band));
        b->addWidget(lanListLabel(m_l10n.uiAguardandoAprovacao(QString::number(waiting.size())), band,
                               QStringLiteral("color: %1; font-weight: 700;").arg(lanAmber.name())),
                     1);
        column->addWidget(band);
        for (const auto& c : waiting)
            column->addWidget(lanClientTile(m_l10n, c, true, m_approve, m_reject, m_disconnect, m_body));
    }
    if (!connected.isEmpty()) {
        // The divider separates the two groups, so it is left out when nobody is waiting and the
        // connected clients come first.
        if (!waiting.isEmpty())
            column->addWidget(makeDivider(m_body));
        auto* line = new QHBoxLayout();
        line->addWidget(new IconLabel(MaterialIcon::checkCircle, 18, lanGreen, m_body));
        auto* text = lanListLabel(m_l10n.uiConectados(QString::number(connected.size())), m_body,
                               QStringLiteral("color: %1; font-weight: 700;").arg(lanGreen.name()));
        text->setObjectName(QStringLiteral("lan-clients-connected"));
        line->addWidget(text, 1);
        column->addLayout(line);
        for (const auto& c : connected)
            column->addWidget(lanClientTile(m_l10n, c, false, m_approve, m_reject, m_disconnect, m_body));
    }
    // Qt takes a deleted widget out of its layout, so the old body needs no explicit removal. A
    // widget added to the layout of a visible parent is also shown by Qt, so the new body needs no
    // call for that.
    m_layout->addWidget(m_body);
}

// Both the list and the period are fixed for the life of the section. The three callbacks may be
// empty, as each is tested before its call.
LocalNetworkTrustedDevicesSection::LocalNetworkTrustedDevicesSection(const AppLocalizations& l10n, QList<TrustedDevice> devices,
                                                                     lan::TrustPeriod period, std::function<void()> onPeriod,
                                                                     std::function<void(const TrustedDevice&)> onRemove,
                                                                     std::function<void()> onClearAll, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("lan-trusted-section"));
    setStyleSheet(QStringLiteral("QFrame#lan-trusted-section { background: white; border: 1px solid %1; border-radius: 12px; }")
                      .arg(theme::border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    auto* shield = new QFrame(this);
    shield->setFixedSize(36, 36);
    shield->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;").arg(lanTint(lanGreen, 36)));
    auto* sl = new QVBoxLayout(shield);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(new IconLabel(server_icons::verifiedUser, 20, lanGreen, shield), 0, Qt::AlignCenter);
    header->addWidget(shield);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(lanListLabel(l10n.trustedDevices(), this, QStringLiteral("font-weight: 700; font-size: 15px;")));
    auto* periodLine = lanListLabel(l10n.uiAprovacaoAutomatica(lan::label(period, l10n)), this,
                                 QStringLiteral("font-size: 12px; color: %1;").arg(lanGrey.name()));
    periodLine->setObjectName(QStringLiteral("lan-trusted-period"));
    texts->addWidget(periodLine);
    header->addLayout(texts, 1);
    auto* periodButton = lanListIconButton(MaterialIcon::timer, theme::primary, l10n.uiConfigurarPeriodoConfianca(),
                                        QStringLiteral("lan-trusted-period-button"), this);
    // The period is not edited here: the click goes to the owner, and the line of text above keeps
    // the period given at construction.
    connect(periodButton, &QPushButton::clicked, this, [onPeriod] {
        if (onPeriod)
            onPeriod();
    });
    header->addWidget(periodButton);
    column->addLayout(header);

    if (devices.isEmpty()) {
        auto* row = new QHBoxLayout();
        row->addWidget(new IconLabel(MaterialIcon::info, 18, lanGrey, this));
        auto* empty = lanListLabel(l10n.uiNenhumDispositivoConfiavelAproveGarcomAdicionaLoAqui(), this,
                                QStringLiteral("font-style: italic; color: %1;").arg(lanGrey.name()));
        empty->setObjectName(QStringLiteral("lan-trusted-empty"));
        empty->setWordWrap(true);
        row->addWidget(empty, 1);
        column->addLayout(row);
        // Without devices the section ends here, leaving out the count, the rows and the button
        // that removes all. The header is already in place, so the period can still be set.
        return;
    }
    auto* count = lanListLabel(l10n.uiGarconsRegistrados(QString::number(devices.size())), this,
                            QStringLiteral("font-size: 12px; color: %1;").arg(lanGrey.name()));
    count->setObjectName(QStringLiteral("lan-trusted-count"));
    column->addWidget(count);
    // The period is converted once, before the loop, to the unit passed to isValid; one hour, for
    // example, would be 3600000000 microseconds.
    const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(lan::duration(period));
    for (const auto& device : devices) {
        auto* row = new QFrame(this);
        row->setObjectName(QStringLiteral("lan-trusted-") + device.deviceId);
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(2, 4, 2, 4);
        r->setSpacing(10);
        // Validity is judged when the row is built and not again as time passes, so a device whose
        // period runs out meanwhile keeps its green mark until the section is rebuilt. An expired
        // device stays in the list with an orange clock and can still be removed.
        const bool valid = device.isValid(duration);
        auto* mark = new IconLabel(valid ? MaterialIcon::checkCircle : MaterialIcon::schedule, 20, valid ? lanGreen : lanOrange, row);
        mark->setObjectName(valid ? QStringLiteral("lan-trusted-valid") : QStringLiteral("lan-trusted-expired"));
        r->addWidget(mark);
        auto* t = new QVBoxLayout();
        t->setSpacing(0);
        auto* name = new ElidedLabel(device.name, row);
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("font-weight: 600; background: transparent; border: none;"));
        t->addWidget(name);
        // The text for the time since approval is also worked out once, so it does not advance
        // while the section is on screen.
        auto* sub = new ElidedLabel(l10n.uiGarcomAprovado(device.ipAddress, device.approvedAgo(l10n)), row);
        sub->setTextFormat(Qt::PlainText);
        sub->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent; border: none;").arg(lanGrey.name()));
        t->addWidget(sub);
        r->addLayout(t, 1);
        auto* remove = lanListIconButton(MaterialIcon::deleteOutline, lanRed, l10n.uiRemoverDispositivo(),
                                      QStringLiteral("lan-trusted-remove-") + device.deviceId, row);
        // The device is copied into the lambda because the list belongs to the constructor's
        // parameter and is gone by the time of a click. The row stays after the callback, since
        // removing it from view takes a rebuild by the owner.
        connect(remove, &QPushButton::clicked, row, [onRemove, device] {
            if (onRemove)
                onRemove(device);
        });
        r->addWidget(remove);
        column->addWidget(row);
    }
    auto* clear = new QPushButton(makeIcon(server_icons::cleaning, lanRed, 18), l10n.uiRemoverTodosDispositivos(), this);
    clear->setObjectName(QStringLiteral("lan-trusted-clear"));
    clear->setProperty(variant::property, variant::text);
    clear->setStyleSheet(QStringLiteral("color: %1;").arg(lanRed.name()));
    // The click goes straight to the callback without a question to the user, so a confirmation,
    // if wanted, belongs in onClearAll.
    connect(clear, &QPushButton::clicked, this, [onClearAll] {
        if (onClearAll)
            onClearAll();
    });
    column->addWidget(clear, 0, Qt::AlignLeft);
}

} // namespace mesavo::ui
