/*
 * Draws online orders on the order board and acts on them: a card for an order not yet imported, a
 * progress strip for an imported one, and a preview sheet with the full order. Records come from
 * the receiver as JSON and go through tolerant readers, so a missing field becomes a blank, a zero
 * or a placeholder. Buttons send status changes back through the receiver's changeStatus as
 * detached tasks. The card and the preview also listen to the receiver and check its lifetime
 * token before unsubscribing, while the strip reads it once, when built.
 */
#include "online/online_order_cards.h"

#include "kit/bottom_sheet.h"
#include "models/localization_preferences.h"
#include "kit/confirm_dialog.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "online/online_orders_service.h"
#include "orders/order_list_item_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace mesavo::ui {

namespace onlinecards {

// Two separate namespaces of ids: for record 42 the temporary card is "pending-online:42", while
// the imported order carries "online:42" as its source reference. Keeping them apart stops the
// temporary card from passing for the imported order.
const QString kPendingPrefix = QStringLiteral("pending-online:");
const QString kOnlinePrefix = QStringLiteral("online:");
const QString kAwaiting = QStringLiteral("awaiting_confirmation");

// A record that is not an object, a key that is absent and a value of another type all give an
// empty string, so callers test isEmpty() and need no error path.
QString recordText(const OnlineRecord& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The pointer points into the record passed in, so it is valid only while that record lives
// unchanged. A key holding JSON null still gives a non-null pointer; callers that care test the
// value's type.
const OnlineRecord* member(const OnlineRecord& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it != object.end() ? &*it : nullptr;
}

// Nothing is returned for a missing or non-numeric amount, which is different from a real zero
// until onlineMoney merges the two.
std::optional<qint64> cents(const OnlineRecord& object, const char* key)
{
    const OnlineRecord* value = member(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    const double number = value->get<double>();
    // The bound keeps the value within the range where a double holds whole numbers exactly (up to
    // 2^53, about 9.007e15) and makes the cast to qint64 well defined. A fraction of a cent is
    // dropped towards zero: 1250.9 becomes 1250.
    if (!std::isfinite(number) || std::abs(number) > 9e15)
        return std::nullopt;
    return qint64(number);
}

// Statuses of an order that still has to appear on the board if it was not imported. Those past
// acceptance count too, since an order may be confirmed or even out for delivery before its import
// is done. Others, such as "rejected", do not.
bool isPendingStatus(const QString& status)
{
    return status == kAwaiting || status == QLatin1String("confirmed") || status == QLatin1String("preparing")
        || status == QLatin1String("ready") || status == QLatin1String("out_for_delivery");
}

// A missing customer, a missing name and an empty name all lead to the same localized placeholder.
QString customerName(const AppLocalizations& l10n, const OnlineRecord& record)
{
    const OnlineRecord* customer = member(record, "customer");
    const QString name = customer ? recordText(*customer, "name") : QString();
    return name.isEmpty() ? l10n.onlineOrderNoName() : name;
}

QLabel* plainLabel(const QString& value, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(value, parent);
    // Plain text is forced because these values come from order records: QLabel's automatic
    // detection would otherwise render a name or note containing tags as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

QWidget* infoRow(MaterialIcon icon, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(new IconLabel(icon, 18, QColor(0x5F, 0x5F, 0x5F), row), 0, Qt::AlignTop);
    layout->addWidget(plainLabel(value, QStringLiteral("font-size: 13px; color: #2B2B2B;"), row), 1);
    return row;
}

// An item shows its quantity as a badge before the name. An indented row is an addition: it has no
// badge, and the quantity goes into the title instead, so 2 of "Bacon" reads "+2 × Bacon".
QWidget* itemRow(const QString& quantity, const QString& name, const QString& price, bool indented, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(indented ? 28 : 0, 2, 0, 2);
    layout->setSpacing(8);
    if (!indented) {
        auto* badge = plainLabel(quantity, QStringLiteral("background: #F1ECE8; color: #B94C2D; border-radius: 6px;"
                                                          " padding: 2px 6px; font-weight: 700; font-size: 12px;"),
                                 row);
        badge->setWordWrap(false);
        layout->addWidget(badge, 0, Qt::AlignTop);
    }
    auto* title = new ElidedLabel(indented ? QStringLiteral("+") + quantity + QStringLiteral(" × ") + name : name, row);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(indented ? QStringLiteral("font-size: 12px; color: #5F5F5F;") : QStringLiteral("font-size: 13px; font-weight: 600;"));
    layout->addWidget(title, 1);
    layout->addWidget(plainLabel(price, QStringLiteral("font-size: 13px; color: #2B2B2B;"), row), 0, Qt::AlignTop);
    return row;
}

// A quantity that is missing or not a number shows as "?", so it is not mistaken for a real count.
// Others are clamped to a billion either way before the cast and lose their fraction: 2.7 shows as
// 2.
QString quantityText(const OnlineRecord& object)
{
    const OnlineRecord* value = member(object, "quantity");
    if (!value || !value->is_number())
        return QStringLiteral("?");
    return QString::number(qint64(std::trunc(std::clamp(value->get<double>(), -1e9, 1e9))));
}

QColor statusColour(const QString& status)
{
    if (status == kAwaiting)
        return QColor(0xB8, 0x86, 0x0B);
    if (status == QLatin1String("confirmed"))
        return QColor(0x2E, 0x7D, 0x32);
    if (status == QLatin1String("rejected"))
        return QColor(0xC6, 0x28, 0x28);
    // Any other status gets a translucent black. Its alpha carries over to the preview's chip,
    // where both text and background are scaled by it.
    return QColor(0, 0, 0, 138);
}

QString rgba(const QColor& c, double alpha)
{
    // The style sheet gets alpha as a whole number from 0 to 255, rounded down: 0.12 gives 30.6
    // and so 30.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(int(alpha * 255));
}

// The pending card's status pill: whole on one line while the card's status column holds it, its words on two
// lines otherwise, so the board's narrow columns never cut "Aguardando aceite". The column is the widget the
// list card puts the pill in; its width decides, since the pill itself only ever gets its own hint.
class PendingStatusPill : public QLabel {
public:
    explicit PendingStatusPill(const QString& text) : m_whole(text)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
        // Looks for the space nearest the middle, so the two lines come out about equal.
        // "Aguardando aceite" has 17 characters, so the middle is 8 and its one space, at 10, is
        // where it folds. On a tie the earlier space wins, as the comparison is strict.
        const qsizetype middle = text.size() / 2;
        qsizetype best = -1;
        for (qsizetype i = text.indexOf(QLatin1Char(' ')); i >= 0; i = text.indexOf(QLatin1Char(' '), i + 1)) {
            if (best < 0 || std::abs(i - middle) < std::abs(best - middle))
                best = i;
        }
        // The chosen space is replaced by the line break, not kept beside it. A text without
        // spaces cannot fold, so both forms are then the same.
        m_folded = best < 0 ? text : text.left(best) + QLatin1Char('\n') + text.mid(best + 1);
    }
    QSize minimumSizeHint() const override
    {
        // The folded width: the padding the sheet adds, around the longer of the two lines.
        const QFontMetrics metrics = fontMetrics();
        // The padding is measured, not assumed: the hint's width less the widest line of the text
        // shown now. It has to be the current text, since that is what sizeHint() measures.
        const int padding = QLabel::sizeHint().width() - widestLine(metrics, text());
        return QSize(padding + widestLine(metrics, m_folded), QLabel::minimumSizeHint().height());
    }

protected:
    // The pill is created without a parent and put into its column later, so the filter can be
    // installed only once the parent changes. Without it the pill would not hear of the column's
    // resizes and would keep its first form.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ParentChange && parentWidget())
            parentWidget()->installEventFilter(this);
        return QLabel::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The test against the current parent leaves out events from a former one, whose filter is
        // not removed. The event is then passed on, so the column still handles its own resize.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            fit(parentWidget()->contentsRect().width());
        return QLabel::eventFilter(watched, event);
    }

private:
    static int widestLine(const QFontMetrics& metrics, const QString& text)
    {
        // The text is split because a folded text must be measured line by line;
        // horizontalAdvance() on the joined string would not give the width of the longer line.
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest;
    }
    void fit(int room)
    {
        const QFontMetrics metrics = fontMetrics();
        const int padding = QLabel::sizeHint().width() - widestLine(metrics, text());
        // The whole text is always the one tested, whichever form is showing, so the pill unfolds
        // again when the column widens. With a padding of 16 and a text 100 wide, a column of 116
        // keeps one line and 115 folds it.
        const QString wanted = padding + metrics.horizontalAdvance(m_whole) <= room ? m_whole : m_folded;
        // Setting the same text again would be needless work, and a changed text asks for a new
        // layout, so the label is touched only when the form really changes.
        if (text() != wanted)
            setText(wanted);
    }

    // Both forms are fixed in the constructor and the label shows one or the other. Calling
    // setText() from outside would last only until the next resize.
    QString m_whole;
    QString m_folded;
};

} // namespace onlinecards

using namespace onlinecards;

QString onlineMoney(std::optional<qint64> value)
{
    // A missing amount prints as zero. Cents become units only here: 1250 is formatted as 12.50.
    return LocalizationPreferences::formatMoney(double(value.value_or(0)) / 100.0);
}

QString onlineCurrencySymbol()
{
    return LocalizationPreferences::currentCurrencyFormat(AppLocale::system()).currencySymbol();
}

QString onlineMoneyOf(const OnlineRecord& record, const char* key) { return onlineMoney(cents(record, key)); }

// Empty when the service has no label for the status. The callers choose their own fallback: the
// strip shows the raw status, the preview an empty chip.
std::optional<QString> onlineStatusLabel(const AppLocalizations& l10n, const QString& status)
{
    return online::OnlineOrdersService::statusLabel(l10n, status);
}

QString onlinePaymentLabel(const AppLocalizations& l10n, const QString& method)
{
    if (method == QLatin1String("pix"))
        return l10n.onlinePaymentPixOnSite();
    if (method == QLatin1String("cash"))
        return l10n.cash();
    if (method == QLatin1String("card"))
        return l10n.onlinePaymentCard();
    if (method == QLatin1String("on_delivery"))
        return l10n.onlinePaymentOnSite();
    // An unknown method is shown as received, so a new kind of payment stays visible to the staff,
    // though untranslated.
    return method;
}

// Compares the receiver's orders with those already on the board and returns the ones that still
// need a temporary card, in the receiver's order. Without a receiver there are none; without a
// history only the orders in memory are compared. The entries of the order list must not be null.
QList<OnlineRecord> unimportedOnlineOrders(const online::OnlineOrdersService* receiver, const QList<GenericOrderPtr>& orders,
                                           const OrderHistory* history)
{
    QList<OnlineRecord> pending;
    if (!receiver)
        return pending;
    // The references are gathered once into a set, so each record costs one lookup instead of a
    // pass over all the orders.
    QSet<QString> imported;
    for (const GenericOrderPtr& order : orders) {
        if (order->sourceReference)
            imported.insert(*order->sourceReference);
    }
    for (const OnlineRecord& record : receiver->orders()) {
        const QString reference = kOnlinePrefix + recordText(record, "id");
        // The cheap tests on status and memory come first, so the history is queried only for a
        // pending record that no order in memory accounts for.
        if (!isPendingStatus(recordText(record, "status")) || imported.contains(reference))
            continue;
        // Imported long ago: memory let go of its order, the store still has it.
        if (history && history->any(OrderSelection::withSourceReference(reference)))
            continue;
        pending.push_back(record);
    }
    return pending;
}

// Builds an order for display only, in the shape the board knows; nothing here stores it. Any
// modality other than "delivery", a missing one included, is treated as a counter order.
GenericOrderPtr pendingOnlinePresentation(const AppLocalizations& l10n, const OnlineRecord& record)
{
    const bool delivery = recordText(record, "modality") == QLatin1String("delivery");
    auto order = std::make_shared<GenericOrder>(kPendingPrefix + recordText(record, "id"), customerName(l10n, record),
                                                delivery ? GenericOrderType::delivery : GenericOrderType::balcao);
    // An unreadable creation time falls back to now, so such a card starts at zero minutes instead
    // of showing a huge age.
    order->createdAt = LocalDateTime::parse(recordText(record, "createdAt")).value_or(Clock::now());
    return order;
}

// The one rule for enabling the online buttons: no operation running, this device responsible for
// the orders, and the connection up. The card, the strip and the preview all use it, so they
// cannot disagree.
bool onlineActionsUsable(const online::OnlineOrdersService& receiver)
{
    return !receiver.busy() && receiver.responsible() && receiver.connected();
}

// --- pending card ---

PendingOnlineOrderCard::PendingOnlineOrderCard(const AppLocalizations& l10n, OnlineRecord record,
                                               online::OnlineOrdersService& receiver, QWidget* parent)
    : QFrame(parent), m_receiver(&receiver), m_lifetime(receiver.lifetime())
{
    setObjectName(QStringLiteral("online-pending-card"));
    const QString id = recordText(record, "id");
    const QString status = recordText(record, "status");
    const bool awaiting = status == kAwaiting;
    const GenericOrderPtr presentation = pendingOnlinePresentation(l10n, record);
    const bool delivery = presentation->type == GenericOrderType::delivery;
    // The board rebuilds its cards on every change of the runtime, so a card never outlives its receiver.
    online::OnlineOrdersService* service = &receiver;

    OrderListItemCard::Fields f;
    f.orderId = presentation->id;
    f.type = presentation->type;
    f.title = presentation->label;
    f.authorLabel = l10n.onlineAuthorLabel();
    f.totalText = onlineMoneyOf(record, "totalCents");
    // Whole minutes, rounded down: 150000 ms gives 2. A creation time ahead of this device's clock
    // would give a negative age, which is held at 0.
    const qint64 minutes = std::max<qint64>(0, (Clock::currentEpochMilliseconds() - presentation->createdAt.toEpochMilliseconds()) / 60000);
    f.elapsedText = l10n.onlineElapsedMinutes(minutes);
    f.typeIcon = delivery ? MaterialIcon::deliveryDining : MaterialIcon::storefront;
    f.isOpen = true;
    f.isSettled = false;
    f.highlight = awaiting;
    f.createdByServer = true;
    f.canDelete = false;
    f.showMenu = false;
    const auto plainPill = [this](const QString& value, const QString& style) {
        auto* pill = new QLabel(value);
        pill->setTextFormat(Qt::PlainText);
        pill->setStyleSheet(style);
        return pill;
    };
    // A card that is not awaiting acceptance is already accepted and waits for its import, so it
    // says so and gets a sync icon in place of the accept button.
    f.statusPill = new PendingStatusPill(awaiting ? l10n.onlinePendingAwaiting() : l10n.onlinePendingImporting());
    f.statusPill->setStyleSheet(QStringLiteral("background: rgba(184, 134, 11, 30); color: #8A6408; border-radius: 9px;"
                                               " padding: 2px 8px; font-size: 11px; font-weight: 700;"));
    f.statusPill->setObjectName(QStringLiteral("online-pending-status"));
    f.financialPill = plainPill(delivery ? l10n.uiEntrega() : l10n.onlinePickup(),
                                QStringLiteral("background: #F1ECE8; color: #5F5F5F; border-radius: 9px; padding: 2px 8px;"
                                               " font-size: 11px; font-weight: 600;"));
    f.financialPill->setObjectName(QStringLiteral("online-pending-type"));
    // There is one supporting line, and an import error takes it before a notice; the notice shows
    // only when the order has no error.
    if (receiver.importErrors().contains(id))
        f.supportingText = receiver.importErrors().value(id);
    else if (const QMap<QString, QString> notices = receiver.orderNotices(); notices.contains(id))
        f.supportingText = notices.value(id);
    if (awaiting) {
        auto* accept = new QPushButton(l10n.onlineAccept());
        accept->setObjectName(QStringLiteral("online-pending-accept"));
        accept->setFlat(true);
        accept->setCursor(Qt::PointingHandCursor);
        accept->setStyleSheet(QStringLiteral("QPushButton { color: #B94C2D; font-weight: 700; padding: 4px 10px; }"
                                             " QPushButton:disabled { color: #A0A0A0; }"));
        accept->setEnabled(onlineActionsUsable(receiver));
        // The click sends the copy of the record taken when the card was built, so nothing is
        // looked up again in the receiver's list.
        QObject::connect(accept, &QPushButton::clicked, accept, [service, record] {
            startDetached(service->changeStatus(record, QStringLiteral("confirmed")), "[Online] accept");
        });
        f.trailingAction = accept;
        m_accept = accept;
    } else {
        auto* icon = new IconLabel(MaterialIcon::sync, 20, QColor(0x85, 0x85, 0x85));
        icon->setObjectName(QStringLiteral("online-pending-sync"));
        f.trailingAction = icon;
    }
    if (receiver.actionMessage() || !receiver.connected() || !receiver.responsible()) {
        // A message about the last action comes before the reason the actions are unavailable. If
        // neither has text, no footer is made and the progress slot stays empty.
        const QString footer = receiver.actionMessage().value_or(receiver.actionAvailabilityMessage().value_or(QString()));
        if (!footer.isEmpty()) {
            auto* note = plainLabel(footer, QStringLiteral("font-size: 11px; color: #7A7A7A;"), nullptr);
            note->setObjectName(QStringLiteral("online-pending-footer"));
            f.progress = note;
        }
    }
    QPointer<PendingOnlineOrderCard> self(this);
    const AppLocalizations* texts = &l10n;
    // The texts are held by address, so the localizations must outlive the card. The card itself
    // is tested first, as the list card keeps this function and may call it later.
    const auto open = [self, service, id, texts] {
        if (self)
            showOnlineOrderPreview(*texts, self, *service, id);
    };
    f.onTap = open;
    f.onIconTap = open;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new OrderListItemCard(l10n, std::move(f), this);
    layout->addWidget(card);
    m_card = card;
    // The board keeps a card whose record did not change, so the button follows the receiver by itself.
    QPointer<PendingOnlineOrderCard> guard(this);
    // Only the button's enabled state is refreshed here; pills, texts and footer stay as built.
    // Cards without an accept button leave m_accept unset, and the listener does nothing for them.
    m_listener = receiver.addListener([guard] {
        if (guard && guard->m_accept && !guard->m_lifetime.expired())
            guard->m_accept->setEnabled(onlineActionsUsable(*guard->m_receiver));
    });
}

PendingOnlineOrderCard::~PendingOnlineOrderCard()
{
    // If the receiver is gone, its listener list went with it, and calling it would use a dead
    // object. Otherwise the listener must be removed, or dead entries would pile up as the board
    // rebuilds its cards.
    if (!m_lifetime.expired())
        m_receiver->removeListener(m_listener);
}

// --- progress strip ---

OnlineOrderProgress::OnlineOrderProgress(const AppLocalizations& l10n, GenericOrderPtr order, online::OnlineOrdersService* receiver,
                                         QWidget* parent)
    : QFrame(parent)
{
    // The board's names for the strip, as its stand-in had them.
    setObjectName(QStringLiteral("desktop-order-online-progress"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#desktop-order-online-progress { background: rgba(0, 150, 136, 20); border: 1px solid rgba(0, 150, 136, 70);"
                                 " border-radius: 8px; }"));
    const QString reference = order && order->sourceReference ? *order->sourceReference : QString();
    // Warnings and notices are keyed by the bare id, so "online:42" becomes "42" here. The search
    // through the records below compares the full reference instead.
    const QString onlineId = reference.startsWith(kOnlinePrefix) ? reference.mid(kOnlinePrefix.size()) : reference;
    std::optional<OnlineRecord> record;
    if (receiver) {
        for (const OnlineRecord& candidate : receiver->orders()) {
            if (kOnlinePrefix + recordText(candidate, "id") == reference) {
                record = candidate;
                break;
            }
        }
    }
    // The receiver's record is preferred as the fresher source. The status stored with the order
    // serves when there is no receiver or the record has left its list.
    QString status = record ? recordText(*record, "status") : (order ? order->onlineStatus.value_or(QString()) : QString());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 5, 10, 5);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    const QColor teal(0x00, 0x96, 0x88);
    row->addWidget(new IconLabel(MaterialIcon::publicGlobe, 15, teal, this));
    m_text = new ElidedLabel(l10n.onlineProgressText(status.isEmpty() ? QString() : onlineStatusLabel(l10n, status).value_or(status)), this);
    m_text->setObjectName(QStringLiteral("desktop-order-online-progress-text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600; background: transparent; border: none;")
                              .arg(teal.darker(130).name()));
    row->addWidget(m_text, 1);
    const bool delivery = order && order->type == GenericOrderType::delivery;
    // The statuses from which the button can still move the order forward. Delivery goes on to
    // "out_for_delivery", so "ready" counts; pickup ends at "ready", so an order already there
    // gets no button.
    const bool movable = delivery ? (status == QLatin1String("confirmed") || status == QLatin1String("preparing") || status == QLatin1String("ready"))
                                  : (status == QLatin1String("confirmed") || status == QLatin1String("preparing"));
    // A status known only from the stored order is not enough for a button: changeStatus needs the
    // receiver and its record. A closed order keeps its strip but cannot be advanced from here.
    if (order && order->status != GenericOrderStatus::closed && record && receiver && movable) {
        auto* action = new QPushButton(delivery ? l10n.onlineDispatch() : l10n.onlineReadyForPickup(), this);
        action->setObjectName(QStringLiteral("online-progress-action"));
        action->setFlat(true);
        action->setCursor(Qt::PointingHandCursor);
        action->setStyleSheet(QStringLiteral("QPushButton { color: #00695C; font-weight: 700; padding: 2px 8px; border: none; }"
                                             " QPushButton:disabled { color: #A0A0A0; }"));
        action->setEnabled(onlineActionsUsable(*receiver));
        const OnlineRecord target = *record;
        const QString next = delivery ? QStringLiteral("out_for_delivery") : QStringLiteral("ready");
        QObject::connect(action, &QPushButton::clicked, action, [receiver, target, next] {
            startDetached(receiver->changeStatus(target, next), "[Online] advance");
        });
        row->addWidget(action);
    }
    column->addLayout(row);
    if (receiver && receiver->printWarnings().contains(onlineId)) {
        auto* warning = plainLabel(receiver->printWarnings().value(onlineId),
                                   QStringLiteral("color: #B94C2D; font-size: 11px; background: transparent; border: none;"), this);
        warning->setObjectName(QStringLiteral("online-progress-warning"));
        column->addWidget(warning);
    }
    // Without a receiver an empty map stands in, so the same test covers both cases.
    if (const QMap<QString, QString> notices = receiver ? receiver->orderNotices() : QMap<QString, QString>();
        notices.contains(onlineId)) {
        auto* notice = plainLabel(notices.value(onlineId),
                                  QStringLiteral("color: #B94C2D; font-size: 11px; background: transparent; border: none;"), this);
        notice->setObjectName(QStringLiteral("online-progress-notice"));
        column->addWidget(notice);
    }
}

// The full text, even when the label shows it shortened for lack of room.
QString OnlineOrderProgress::text() const { return m_text->fullText(); }

// --- preview ---

OnlineOrderPreview::OnlineOrderPreview(const AppLocalizations& l10n, online::OnlineOrdersService& receiver, QString orderId, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_receiver(&receiver), m_lifetime(receiver.lifetime()), m_orderId(std::move(orderId))
{
    setObjectName(QStringLiteral("online-preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<OnlineOrderPreview> self(this);
    // The whole body is built again on each change of the receiver, so the open sheet follows
    // status, errors and availability without tracking single fields.
    m_listener = receiver.addListener([self] {
        if (self)
            self->rebuild();
    });
    // Must come after the layout is created, because rebuild() adds the body to layout().
    rebuild();
}

OnlineOrderPreview::~OnlineOrderPreview()
{
    if (receiverAlive())
        m_receiver->removeListener(m_listener);
}

bool OnlineOrderPreview::receiverAlive() const
{
    // Two conditions: the token must still exist and its flag must still be true. A token kept by
    // someone else but set to false counts as ended too.
    const std::shared_ptr<bool> alive = m_lifetime.lock();
    return alive && *alive;
}

void OnlineOrderPreview::rebuild()
{
    // Deletion is put off to the event loop because a rebuild may be reached from a click on a
    // button inside the old body, which must survive its own handler.
    if (m_body)
        m_body->deleteLater();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("online-preview-body"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list on the sheet's own white, not the window's grey.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; } #online-preview-content { background: white; }"));
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("online-preview-content"));
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(20, 8, 20, 16);
    list->setSpacing(10);
    scroll->setWidget(content);
    m_body = scroll;
    layout()->addWidget(scroll);

    // A receiver replaced meanwhile (the device relinked) no longer has the order.
    const std::optional<OnlineRecord> found = receiverAlive() ? m_receiver->findOrder(m_orderId) : std::nullopt;
    if (!found) {
        auto* gone = plainLabel(m_l10n.onlinePreviewGone(), QStringLiteral("font-size: 14px; color: #5F5F5F;"), content);
        gone->setObjectName(QStringLiteral("online-preview-gone"));
        list->addWidget(gone);
        list->addStretch(1);
        return;
    }
    // From here on the receiver is known to be alive, since the early return above also covers a
    // dead one; the rest of the method uses m_receiver without asking again.
    const OnlineRecord& record = *found;
    const QString status = recordText(record, "status");
    const bool delivery = recordText(record, "modality") == QLatin1String("delivery");

    auto* header = new QHBoxLayout;
    auto* name = new ElidedLabel(customerName(m_l10n, record), content);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("online-preview-customer"));
    name->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    header->addWidget(name, 1);
    const QColor colour = statusColour(status);
    auto* chip = plainLabel(onlineStatusLabel(m_l10n, status).value_or(QString()),
                            QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px; font-size: 12px;"
                                           " font-weight: 700;")
                                .arg(rgba(colour, 0.12 * colour.alphaF()), rgba(colour, colour.alphaF())),
                            content);
    chip->setWordWrap(false);
    chip->setObjectName(QStringLiteral("online-preview-status"));
    header->addWidget(chip);
    list->addLayout(header);

    const OnlineRecord* customer = member(record, "customer");
    list->addWidget(infoRow(delivery ? MaterialIcon::deliveryDining : MaterialIcon::storefront,
                            delivery ? m_l10n.uiEntrega() : m_l10n.onlinePickup(), content));
    if (customer) {
        if (const QString phone = recordText(*customer, "phone"); !phone.isEmpty())
            list->addWidget(infoRow(MaterialIcon::phone, phone, content));
        if (const QString address = recordText(*customer, "address"); !address.isEmpty())
            list->addWidget(infoRow(MaterialIcon::place, address, content));
    }

    if (const OnlineRecord* items = member(record, "items"); items && items->is_array()) {
        for (const OnlineRecord& item : *items) {
            // An item without a name shows its product id, so the line can still be traced to
            // something.
            const QString itemName = recordText(item, "name").isEmpty() ? recordText(item, "productId") : recordText(item, "name");
            // The price shown is that of one unit; it is not multiplied by the quantity in the
            // badge. The same holds for additions.
            list->addWidget(itemRow(quantityText(item), itemName, onlineMoneyOf(item, "unitPriceCents"), false, content));
            if (const OnlineRecord* pizza = member(item, "pizzaSelection"); pizza && !pizza->is_null()) {
                // A pizza selection that cannot be read costs only its summary line. Without the
                // catch, one malformed item would stop the rest of the order from being shown,
                // buttons included.
                try {
                    if (const auto selection = onlinePizzaSelection(pizza))
                        list->addWidget(plainLabel(selection->summary(), QStringLiteral("font-size: 12px; color: #5F5F5F; padding-left: 28px;"), content));
                } catch (...) {
                }
            }
            if (const OnlineRecord* additions = member(item, "additions"); additions && additions->is_array()) {
                for (const OnlineRecord& addition : *additions) {
                    const QString additionName = recordText(addition, "name").isEmpty() ? recordText(addition, "productId") : recordText(addition, "name");
                    list->addWidget(itemRow(quantityText(addition), additionName, onlineMoneyOf(addition, "unitPriceCents"), true, content));
                }
            }
            if (const QString note = recordText(item, "note"); !note.isEmpty())
                list->addWidget(plainLabel(m_l10n.onlineItemNote(note), QStringLiteral("font-size: 12px; color: #7A7A7A; padding-left: 28px;"), content));
        }
    }

    // The labels belong to the content widget at once, while the row has no parent until
    // addLayout() takes it, so each returned row must be added to a layout.
    const auto totalRow = [content](const QString& label, const QString& value, bool strong) {
        auto* row = new QHBoxLayout;
        const QString style = strong ? QStringLiteral("font-size: 15px; font-weight: 700;") : QStringLiteral("font-size: 13px;");
        row->addWidget(plainLabel(label, style, content), 1);
        auto* amount = plainLabel(value, style, content);
        amount->setWordWrap(false);
        row->addWidget(amount);
        return row;
    };
    // The fee row is shown for pickup as well; a record without a fee shows zero.
    list->addLayout(totalRow(m_l10n.uiEntrega(), onlineMoneyOf(record, "deliveryFeeCents"), false));
    list->addLayout(totalRow(m_l10n.total(), onlineMoneyOf(record, "totalCents"), true));
    list->addWidget(plainLabel(onlinePaymentLabel(m_l10n, recordText(record, "paymentMethod")), QStringLiteral("font-size: 13px; font-weight: 600;"), content));
    list->addWidget(plainLabel(m_l10n.onlinePreviewPaymentNote(),
                               QStringLiteral("font-size: 12px; color: #7A7A7A;"), content));
    if (m_receiver->importErrors().contains(m_orderId)) {
        auto* error = plainLabel(m_receiver->importErrors().value(m_orderId), QStringLiteral("font-size: 12px; color: #C62828;"), content);
        error->setObjectName(QStringLiteral("online-preview-error"));
        list->addWidget(error);
    }
    if (const QMap<QString, QString> notices = m_receiver->orderNotices(); notices.contains(m_orderId)) {
        auto* notice = plainLabel(notices.value(m_orderId), QStringLiteral("font-size: 12px; color: #C62828;"), content);
        notice->setObjectName(QStringLiteral("online-preview-notice"));
        list->addWidget(notice);
    }
    if (m_receiver->busy()) {
        auto* bar = new QProgressBar(content);
        // An equal minimum and maximum of 0 make Qt draw a busy bar without a percentage, as the
        // length of the operation is not known.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(4);
        list->addWidget(bar);
    }
    const bool awaiting = status == kAwaiting;
    // Accepting and rejecting are offered only before the decision. Once the status moves on, the
    // next rebuild leaves both buttons out.
    if (awaiting) {
        auto* buttons = new QHBoxLayout;
        auto* reject = new QPushButton(m_l10n.onlineReject(), content);
        reject->setObjectName(QStringLiteral("online-preview-reject"));
        auto* accept = new QPushButton(m_l10n.onlineAcceptOrder(), content);
        accept->setObjectName(QStringLiteral("online-preview-accept"));
        accept->setDefault(true);
        accept->setStyleSheet(QStringLiteral("QPushButton { background: #B94C2D; color: white; border-radius: 8px; padding: 8px 14px;"
                                             " font-weight: 700; } QPushButton:disabled { background: #D9D9D9; color: #8A8A8A; }"));
        reject->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #B94C2D; color: #B94C2D; border-radius: 8px;"
                                             " padding: 8px 14px; font-weight: 600; } QPushButton:disabled { border-color: #D9D9D9; color: #8A8A8A; }"));
        const bool usable = onlineActionsUsable(*m_receiver);
        reject->setEnabled(usable);
        accept->setEnabled(usable);
        buttons->addWidget(reject, 1);
        buttons->addWidget(accept, 2);
        list->addLayout(buttons);
        online::OnlineOrdersService* receiver = m_receiver;
        // A copy is needed: record refers to a local of this method, which is gone by the time
        // someone clicks.
        const OnlineRecord target = record;
        connect(accept, &QPushButton::clicked, this, [this, receiver, target] {
            if (receiverAlive())
                startDetached(receiver->changeStatus(target, QStringLiteral("confirmed")), "[Online] accept");
        });
        connect(reject, &QPushButton::clicked, this, &OnlineOrderPreview::reject);
    }
    // An order no longer awaiting always gets this note, down to the receiver's general status if
    // there is no message. An awaiting one gets it only when there is a message or the actions are
    // blocked by connection or responsibility.
    if (m_receiver->actionMessage() || !m_receiver->connected() || !m_receiver->responsible() || !awaiting) {
        const QString note = m_receiver->actionMessage().value_or(m_receiver->actionAvailabilityMessage().value_or(m_receiver->status()));
        auto* small = plainLabel(note, QStringLiteral("font-size: 11px; color: #7A7A7A;"), content);
        small->setObjectName(QStringLiteral("online-preview-note"));
        list->addWidget(small);
    }
    list->addStretch(1);
}

// Looks the order up again at the click, so the rejection starts from the receiver's current
// record. If the order or the receiver is gone, nothing is asked.
void OnlineOrderPreview::reject()
{
    if (!receiverAlive())
        return;
    const std::optional<OnlineRecord> record = m_receiver->findOrder(m_orderId);
    if (!record)
        return;
    startDetached(
        [](QPointer<OnlineOrderPreview> self, online::OnlineOrdersService* receiver, OnlineRecord target) -> QCoro::Task<> {
            const AppLocalizations& l10n = self->m_l10n;
            auto asking = askToConfirm(self, l10n.onlineRejectTitle(), l10n.onlineRejectMessage(), l10n.back(), l10n.onlineReject());
            const bool yes = co_await std::move(asking);
            // The preview may be closed or the receiver ended while the question is open, so both
            // are checked again after the wait. Only then is the receiver pointer used.
            if (!yes || !self || !self->receiverAlive())
                co_return;
            auto rejecting = receiver->changeStatus(target, QStringLiteral("rejected"));
            co_await std::move(rejecting);
        }(QPointer<OnlineOrderPreview>(this), m_receiver, *record),
        "[Online] reject");
}

// Opens the preview over the window of the given widget, or without a parent window if there is
// none. It returns at once; the sheet stays open on its own and is deleted when closed.
void showOnlineOrderPreview(const AppLocalizations& l10n, QWidget* context, online::OnlineOrdersService& receiver, const QString& orderId)
{
    auto* content = new OnlineOrderPreview(l10n, receiver, orderId);
    auto* sheet = new BottomSheet(content, context ? context->window() : nullptr, false, 640);
    sheet->setObjectName(QStringLiteral("online-preview-sheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setExtent(BottomSheet::Extent{0.75, 0.4, 0.94});
    sheet->open();
}

} // namespace mesavo::ui
