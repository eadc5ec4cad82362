/*
 * Builds the customer search and shows it in two frames, a desktop dialog and a bottom sheet. The
 * shared body filters its model as the text changes, picks a results page and reports clicks as
 * signals; it closes nothing itself. Each coroutine connects those signals to handlers that store
 * an answer and then accept the frame. It then waits for the frame to finish and returns the
 * stored answer, or none unless the frame was accepted. The answer lives outside the frame because
 * the frame deletes itself on closing.
 */
#include "orders/creation/customer_pickers.h"

#include "kit/bottom_sheet.h"
#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "l10n/app_localizations.h"
#include "orders/creation/customer_list_view.h"
#include "orders/creation/order_form_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>

namespace mesavo::ui {

using namespace orders;

namespace {

// These values are the stack indexes, so they must match the order in which the constructor adds
// the pages: ring, list, empty text.
enum PickerPage { kPickerLoading, kPickerList, kPickerEmpty };

QPushButton* newCustomerAction(const AppLocalizations& l10n, const QString& name, QWidget* parent)
{
    auto* action = new QPushButton(parent);
    // In a dialog a push button is auto-default, so Enter in the search field could press this one
    // and ask for a new customer.
    action->setAutoDefault(false);
    action->setObjectName(name);
    action->setCursor(Qt::PointingHandCursor);
    action->setMinimumHeight(52);
    action->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #F4D3C4; border-radius: 12px; min-height: 52px;"
                                         " padding: 0; }"
                                         "QPushButton:hover { background: #FCE3D6; }")
                              .arg(theme::badgeBackground.name()));
    auto* row = new QHBoxLayout(action);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    row->addWidget(new IconLabel(MaterialIcon::personAdd, 22, QColor(kAccent), action));
    auto* text = plainLabel(l10n.uiCadastrarNovoCliente(), action);
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 14px;").arg(QLatin1String(kAccent)));
    row->addWidget(text, 1);
    row->addWidget(new IconLabel(MaterialIcon::chevronRight, 22, QColor(kAccent), action));
    return action;
}

} // namespace

CustomerPickerBody::CustomerPickerBody(const AppLocalizations& l10n, QList<Customer> customers, bool loading,
                                       Options options, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_options(std::move(options)), m_loading(loading), m_search(new QLineEdit(this)),
      m_results(new QStackedWidget(this)), m_empty(plainLabel(QString(), this)), m_list(nullptr),
      m_model(new CustomerListModel(std::move(customers), l10n.deliveryPhoneNotInformed(), this))
{
    const QString& p = m_options.prefix;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_search->setObjectName(p + QStringLiteral("-search"));
    m_search->setPlaceholderText(l10n.uiBuscarClienteNomeNumeroTelefone());
    m_search->addAction(makeIcon(MaterialIcon::search, theme::mutedText, 20), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(m_options.clearButton);
    column->addWidget(m_search);
    auto* create = newCustomerAction(l10n, p + QStringLiteral("-new"), this);
    connect(create, &QPushButton::clicked, this, &CustomerPickerBody::createRequested);
    column->addWidget(create);
    // With loading set no count label is made and m_count stays null, which refresh() checks
    // before writing to it.
    if (m_options.countLine && !m_loading) {
        m_count = plainLabel(QString(), this);
        m_count->setObjectName(p + QStringLiteral("-count"));
        m_count->setProperty(textRole::property, textRole::caption);
        column->addWidget(m_count);
    }

    auto* loadingPage = new QWidget(m_results);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    auto* ring = new ProgressRing(36, 4, QColor(kAccent), loadingPage);
    ring->setObjectName(p + QStringLiteral("-loading"));
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    m_results->addWidget(loadingPage);
    m_list = makeCustomerListView(m_model, m_results);
    m_list->setObjectName(p + QStringLiteral("-list"));
    m_results->addWidget(m_list);
    auto* emptyPage = new QWidget(m_results);
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->addStretch(1);
    if (!m_options.detailedEmpty)
        emptyLayout->addWidget(new IconLabel(MaterialIcon::searchOff, 40, theme::outline, emptyPage), 0, Qt::AlignCenter);
    m_empty->setParent(emptyPage);
    m_empty->setObjectName(p + QStringLiteral("-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(theme::mutedText.name()));
    emptyLayout->addWidget(m_empty);
    emptyLayout->addStretch(1);
    m_results->addWidget(emptyPage);
    column->addWidget(m_results, 1);

    // textChanged also fires for the clear button and for text set by code, so the rows follow the
    // field in those cases too. The query runs first because refresh() reads the filtered count.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setQuery(text);
        refresh();
    });
    // The row counts within the filtered list, so a receiver has to look it up with customerAt()
    // before the query changes.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { Q_EMIT customerChosen(index.row()); });
    // Picks the first page and fills the count before anything is typed.
    refresh();
}

// Loading wins over any result, then comes a non-empty list, then the empty text. m_loading is set
// only by the constructor, so typing into a body built as loading filters the model but leaves the
// ring up.
void CustomerPickerBody::refresh()
{
    const auto found = m_model->found().size();
    if (m_count)
        m_count->setText(m_l10n.customersFoundCount(found));
    if (m_loading) {
        m_results->setCurrentIndex(kPickerLoading);
        return;
    }
    if (found > 0) {
        m_results->setCurrentIndex(kPickerList);
        return;
    }
    // With detailedEmpty, 40 customers and no match give the no-results text, while an empty
    // customer list gives the none-registered text. Without it both cases share one text.
    m_empty->setText(!m_options.detailedEmpty       ? m_l10n.uiNenhumClienteEncontrado()
                     : m_model->hasCustomers() ? m_l10n.uiNenhumResultadoBusca()
                                               : m_l10n.uiNenhumClienteCadastrado());
    m_results->setCurrentIndex(kPickerEmpty);
}

QCoro::Task<std::optional<OrderCustomerPickerResult>> showOrderCustomerPickerSheet(QWidget* parent,
                                                                                   const AppLocalizations& l10n,
                                                                                   QList<Customer> customers,
                                                                                   bool loading)
{
    // Count line and clear button on, and one common text for an empty result.
    auto* body = new CustomerPickerBody(l10n, std::move(customers), loading,
                                        {QStringLiteral("desktop-customer-picker"), true, true, false});
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* cancel = actionButton(l10n.cancel(), variant::outlined, QStringLiteral("desktop-customer-picker-cancel"), footer);
    cancel->setMinimumSize(128, 44);
    row->addWidget(cancel);
    DesktopCustomerDialog::Options options;
    options.title = l10n.uiEscolherClienteEntrega();
    options.subtitle = l10n.customerPickerSubtitle();
    options.icon = MaterialIcon::personSearch;
    options.body = body;
    options.footer = footer;
    options.width = 760;
    options.height = 640;
    QPointer<DesktopCustomerDialog> dialog = new DesktopCustomerDialog(l10n, options, parent);
    dialog->setObjectName(QStringLiteral("desktop-customer-picker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by the two handlers and this coroutine: the handlers' copies go with the dialog, and
    // the one here keeps the value until co_return.
    auto answer = std::make_shared<std::optional<OrderCustomerPickerResult>>();
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(body, &CustomerPickerBody::createRequested, dialog.data(), [d = dialog.data(), answer] {
        *answer = OrderCustomerPickerResult::create();
        d->accept();
    });
    QObject::connect(body, &CustomerPickerBody::customerChosen, dialog.data(), [d = dialog.data(), body, answer](int r) {
        *answer = OrderCustomerPickerResult::chosen(body->model()->customerAt(r));
        d->accept();
    });
    dialog->open();
    // open() returns without waiting for the user, so the focus can be set once the dialog is
    // shown.
    body->searchField()->setFocus();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // The dialog may already be deleted here, so only the result code and the shared answer are
    // used.
    co_return result == QDialog::Accepted ? *answer : std::nullopt;
}

QCoro::Task<std::optional<DeliveryCustomerPickerAnswer>> DeliveryCustomerPickerSheet::open(QWidget* parent,
                                                                                           const AppLocalizations& l10n,
                                                                                           QList<Customer> customers,
                                                                                           bool loading)
{
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("delivery-customer-picker-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);
    // No count line and no clear button, but separate texts for no customers and no results.
    auto* body = new CustomerPickerBody(l10n, std::move(customers), loading,
                                        {QStringLiteral("delivery-customer-picker"), false, false, true}, content);
    QPointer<BottomSheet> sheet = new BottomSheet(content, parent);
    sheet->setObjectName(QStringLiteral("delivery-customer-picker"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setExtent(BottomSheet::Extent{kMaxHeightFraction, kMaxHeightFraction, kMaxHeightFraction});
    // The heading needs the sheet pointer and the sheet needs the content, so the heading is built
    // after the sheet. The body exists already but joins the column only after it, which puts the
    // body underneath.
    column->addWidget(sheetHeading(l10n, MaterialIcon::deliveryDining, l10n.uiEscolherClienteEntrega(), sheet.data(),
                                   QStringLiteral("delivery-customer-picker-close"), content));
    column->addWidget(body, 1);
    auto answer = std::make_shared<std::optional<DeliveryCustomerPickerAnswer>>();
    QObject::connect(body, &CustomerPickerBody::createRequested, sheet.data(), [s = sheet.data(), answer] {
        *answer = DeliveryCustomerPickerAnswer{true, std::nullopt};
        s->accept();
    });
    QObject::connect(body, &CustomerPickerBody::customerChosen, sheet.data(), [s = sheet.data(), body, answer](int r) {
        *answer = DeliveryCustomerPickerAnswer{false, body->model()->customerAt(r)};
        s->accept();
    });
    sheet->open();
    // Unlike the desktop picker, this search does not take the focus when the sheet opens.
    body->searchField()->clearFocus();
    // With the search cleared, the sheet takes the focus so that key presses still reach it.
    sheet->setFocus();
    DialogFinished finished{sheet.data()};
    const int result = co_await finished;
    co_return result == QDialog::Accepted ? *answer : std::nullopt;
}

} // namespace mesavo::ui
