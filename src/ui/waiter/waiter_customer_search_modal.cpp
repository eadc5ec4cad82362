/*
 * Lets a waiter find one customer by typing part of a name, address or phone. The model keeps the
 * full list and, beside it, the positions that match the query; the rows on screen count through
 * those positions, not through the full list. Each change of the text goes through refilter(),
 * which renews the matches first and then sets the count, the clear button and the page from them.
 * A click emits the customer's map, which show() stores in a shared answer before it accepts the
 * sheet, and the waiting coroutine then returns it. The localization object is held by reference
 * and must outlive the modal.
 */
#include "waiter/waiter_customer_search_modal.h"

#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

namespace mesavo::ui {

namespace {

// Page indexes of m_results, so they must follow the order in which the constructor adds the
// pages: the list first (0), the empty text second (1).
enum ResultsPage { kWaiterResultsList, kWaiterResultsEmpty };

QString customerText(const Json& customer, std::string_view key) { return json::textFormOr(customer, key); }

// A label guesses by default whether its text is rich; fixing the format before the text makes
// tags show as typed characters.
QLabel* waiterPlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// Both heights depend on the line height and gap in paint(): three lines of 18 px with two 2 px
// gaps need 58 px, two lines with one gap need 38.
constexpr int kRowHeightWithPhone = 78;
constexpr int kRowHeight = 60;

} // namespace

// --- model ---

WaiterCustomerListModel::WaiterCustomerListModel(const AppLocalizations& l10n, QList<Json> customers, QObject* parent)
    : QAbstractListModel(parent), m_l10n(l10n), m_customers(std::move(customers))
{
    // m_shown and m_lowered run parallel to m_customers: position i in each is the same customer.
    // m_found starts with all positions, so the model shows the whole list before the first query.
    m_shown.reserve(m_customers.size());
    m_lowered.reserve(m_customers.size());
    m_found.reserve(m_customers.size());
    for (int i = 0; i < m_customers.size(); ++i) {
        const Json& c = m_customers[i];
        Texts t{customerText(c, "n"), customerText(c, "a"), customerText(c, "p")};
        // Must come before the append below, which moves the strings out of t.
        m_lowered.append({t.name.toLower(), t.address.toLower(), t.phone.toLower()});
        m_shown.append(std::move(t));
        m_found.append(i);
    }
}

// Walks the lower-cased texts and collects the positions that match. With customers Ana, Bruno and
// Joana, the query "AN" becomes "an" and m_found becomes 0 and 2, so row 1 now means customer 2. A
// row number kept from before the call may therefore point to someone else.
void WaiterCustomerListModel::setQuery(const QString& query)
{
    const QString q = query.toLower();
    // m_found may change only between the begin and end calls; the view drops its old rows and
    // asks again afterwards.
    beginResetModel();
    m_found.clear();
    for (int i = 0; i < m_lowered.size(); ++i) {
        const Texts& t = m_lowered[i];
        // The query has to lie whole within one field, and the phone is compared as it was sent:
        // "119" does not find "(11) 9", because the punctuation counts.
        if (q.isEmpty() || t.name.contains(q) || t.address.contains(q) || t.phone.contains(q))
            m_found.append(i);
    }
    endResetModel();
}

int WaiterCustomerListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_found.size());
}

QVariant WaiterCustomerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_found.size())
        return {};
    // Turns the screen row into a position in the full list; the three parallel lists must be read
    // with this position, not with the row.
    const int at = m_found[index.row()];
    const Json& c = m_customers[at];
    const Texts& t = m_shown[at];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        // The placeholder is chosen here and never enters the search texts, so typing its words
        // does not find the customers without a name.
        return json::isAbsent(c, "n") ? m_l10n.desktopWaiterCustomerNoName() : t.name;
    case AddressRole:
        return json::isAbsent(c, "a") ? m_l10n.desktopWaiterCustomerNoAddress() : t.address;
    // The phone gets no placeholder: an empty text is what tells the delegate to drop the third
    // line and use the lower row.
    case PhoneRole:
        return t.phone;
    default:
        return {};
    }
}

// --- delegate ---

void WaiterCustomerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view paints its rows with a shared painter, so the pen, brush, font and render hint set
    // here are put back by restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    painter->fillRect(r, hovered ? theme::pageBackground : theme::surface);

    // A thin divider under every row but the last.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(theme::border);
        painter->drawLine(r.left() + 72, r.bottom(), r.right() - 8, r.bottom());
    }

    const int avatar = 40;
    const QRect avatarRect(r.left() + 16, r.top() + (r.height() - avatar) / 2, avatar, avatar);
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme::badgeBackground);
    painter->drawEllipse(avatarRect);
    // The inset of 9 px on each side leaves 22 of the avatar's 40 px, the size the icon is made
    // with.
    makeIcon(MaterialIcon::person, theme::badgeIcon, 22).paint(painter, avatarRect.adjusted(9, 9, -9, -9));

    const int textLeft = avatarRect.right() + 16;
    const int textWidth = r.right() - 16 - textLeft;
    const QString phone = index.data(WaiterCustomerListModel::PhoneRole).toString();
    const int lines = phone.isEmpty() ? 2 : 3;
    const int lineHeight = 18;
    // Centres the block of lines in the row. With a phone that is (78 - 54 - 4) / 2 = 10 px from
    // the top, without one (60 - 36 - 2) / 2 = 11.
    int y = r.top() + (r.height() - lines * lineHeight - (lines - 1) * 2) / 2;

    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    painter->setFont(nameFont);
    painter->setPen(theme::onSurface);
    const QFontMetrics nameMetrics(nameFont);
    painter->drawText(QRect(textLeft, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(WaiterCustomerListModel::NameRole).toString(), Qt::ElideRight, textWidth));
    y += lineHeight + 2;

    QFont small = option.font;
    small.setPixelSize(13);
    painter->setFont(small);
    painter->setPen(theme::mutedText);
    const QFontMetrics smallMetrics(small);
    // Captures y by reference and moves it down after drawing, so the order of the calls is the
    // order on screen. The 14 px icon sits 2 px down in the 18 px line, and the text starts 6 px
    // after it.
    const auto detailLine = [&](MaterialIcon icon, const QString& text) {
        makeIcon(icon, theme::mutedText, 14).paint(painter, QRect(textLeft, y + 2, 14, 14));
        const int left = textLeft + 20;
        painter->drawText(QRect(left, y, textWidth - 20, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(text, Qt::ElideRight, textWidth - 20));
        y += lineHeight + 2;
    };
    detailLine(MaterialIcon::place, index.data(WaiterCustomerListModel::AddressRole).toString());
    if (!phone.isEmpty())
        detailLine(MaterialIcon::phone, phone);
    painter->restore();
}

QSize WaiterCustomerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Has to be the same test that paint() uses for its line count, or a row of three lines would
    // get the height of two.
    const bool phone = !index.data(WaiterCustomerListModel::PhoneRole).toString().isEmpty();
    return {option.rect.width(), phone ? kRowHeightWithPhone : kRowHeight};
}

// --- modal ---

WaiterCustomerSearchModal::WaiterCustomerSearchModal(const AppLocalizations& l10n, QList<Json> customers, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_search(new QLineEdit(this)), m_clear(new QToolButton(this)),
      m_count(waiterPlainLabel(QString(), this)), m_results(new QStackedWidget(this)), m_list(new QListView(this)),
      m_model(new WaiterCustomerListModel(l10n, std::move(customers), this))
{
    setObjectName(QStringLiteral("waiter-customer-search"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(12);

    auto* title = waiterPlainLabel(l10n.uiSelecioneCliente(), this);
    title->setObjectName(QStringLiteral("waiter-customer-search-title"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; color: %1;").arg(theme::onSurface.name()));
    column->addWidget(title);

    auto* field = new QWidget(this);
    field->setObjectName(QStringLiteral("waiter-customer-search-box"));
    // The selector names this box by its object name, so the border and background do not pass on
    // to the field and button inside it.
    field->setStyleSheet(QStringLiteral("#waiter-customer-search-box { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(theme::pageBackground.name(), theme::border.name()));
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(12, 4, 6, 4);
    fieldRow->setSpacing(8);
    fieldRow->addWidget(new IconLabel(MaterialIcon::search, 20, theme::mutedText, field));
    m_search->setObjectName(QStringLiteral("waiter-customer-search-field"));
    m_search->setPlaceholderText(l10n.uiBuscarNomeEnderecoOuTelefone());
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-size: 14px; min-height: 36px; }"));
    fieldRow->addWidget(m_search, 1);
    m_clear->setObjectName(QStringLiteral("waiter-customer-search-clear"));
    m_clear->setIcon(makeIcon(MaterialIcon::close, theme::mutedText, 18));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setVisible(false);
    fieldRow->addWidget(m_clear);
    column->addWidget(field);

    m_count->setObjectName(QStringLiteral("waiter-customer-search-count"));
    m_count->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::mutedText.name()));
    m_count->setVisible(false);
    column->addWidget(m_count);

    m_list->setObjectName(QStringLiteral("waiter-customer-search-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new WaiterCustomerDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    // Rows come in two heights; with uniform sizes the view would use the first row's height for
    // the others too.
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A click is the whole choice, so no row stays selected, and the list takes no focus away from
    // the search field.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setCursor(Qt::PointingHandCursor);
    m_results->addWidget(m_list);

    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("waiter-customer-search-empty"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new IconLabel(MaterialIcon::searchOff, 64, theme::outline, empty);
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto* emptyTitle = waiterPlainLabel(l10n.uiNenhumClienteEncontrado(), empty);
    emptyTitle->setObjectName(QStringLiteral("waiter-customer-search-empty-title"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: %1;").arg(theme::onSurface.name()));
    emptyColumn->addWidget(emptyTitle);
    auto* emptyHint = waiterPlainLabel(l10n.uiTenteOutroTermoBusca(), empty);
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyHint->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(theme::mutedText.name()));
    emptyColumn->addWidget(emptyHint);
    emptyColumn->addStretch(2);
    m_results->addWidget(empty);
    column->addWidget(m_results, 1);

    QObject::connect(m_search, &QLineEdit::textChanged, this, &WaiterCustomerSearchModal::refilter);
    // Clearing the field fires textChanged, so refilter() runs by itself and also hides this
    // button.
    QObject::connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    QObject::connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT customerChosen(m_model->customerAt(index.row()));
    });
    // No textChanged has fired yet; this first run picks the right page, which is the empty one
    // when no customers were given.
    refilter();
}

// The query must be set before the count is read, since foundCount() reports the last filtering.
// The count and the clear button depend on the text alone, while the page depends on the matches.
void WaiterCustomerSearchModal::refilter()
{
    const QString text = m_search->text();
    m_model->setQuery(text);
    const int found = m_model->foundCount();
    m_clear->setVisible(!text.isEmpty());
    m_count->setVisible(!text.isEmpty());
    // The singular is for exactly 1; 0 and 2 or more take the plural.
    m_count->setText(m_l10n.uiCount1(found, found == 1 ? m_l10n.uiClienteEncontrado() : m_l10n.uiClientesEncontrados()));
    m_results->setCurrentIndex(found == 0 ? kWaiterResultsEmpty : kWaiterResultsList);
}

QCoro::Task<std::optional<Json>> WaiterCustomerSearchModal::show(QWidget* parent, const AppLocalizations& l10n,
                                                                 QList<Json> customers)
{
    auto* content = new WaiterCustomerSearchModal(l10n, std::move(customers));
    QPointer<BottomSheet> sheet = new BottomSheet(content, parent);
    sheet->setObjectName(QStringLiteral("waiter-customer-search-sheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setExtent(BottomSheet::Extent{kHeightFraction, kHeightFraction, kHeightFraction});
    // Shared by the click handler and this coroutine, so the choice does not depend on the sheet,
    // which deletes itself on closing.
    auto answer = std::make_shared<std::optional<Json>>();
    QObject::connect(content, &WaiterCustomerSearchModal::customerChosen, sheet.data(),
                     [s = sheet.data(), answer](const Json& customer) {
                         *answer = customer;
                         // The answer is stored before this call, because accepting ends the sheet
                         // and lets the coroutine go on to read it.
                         s->accept();
                     });
    sheet->open();
    content->searchField()->setFocus();
    DialogFinished finished{sheet.data()};
    const int result = co_await finished;
    // Neither the sheet nor its content is touched after the wait, since both may be gone. Closing
    // without a choice gives a result other than Accepted, and so no customer.
    co_return result == QDialog::Accepted ? *answer : std::nullopt;
}

} // namespace mesavo::ui
