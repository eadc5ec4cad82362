/*
 * Runs the dialog that closes a cash session: it shows expected against counted cash, reviews
 * orders and payments, prints the report and asks the state to close. It starts with the opener's
 * figures; load() then recomputes them from the state, rebuilds the cards and refreshes the
 * conference tiles. Changes of the state arrive through a listener and a delay timer, and wait
 * while m_busy is set. Closing, printing and correcting are coroutines, so the dialog can be
 * deleted while one is suspended; they hold a QPointer to it and test that before they touch the
 * dialog again.
 */
#include "cash/close_cash_sheet.h"

#include "cash/cash_pdf_print.h"
#include "cash/cash_preview_page.h"
#include "cash/cash_widgets.h"
#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/card.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/order_labels.h"
#include "printing/print_service.h"
#include "printing/printer_platform.h"
#include "state/app_state.h"
#include "state/payments/order_payment_rules.h"
#include "state/state_error.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

namespace mesavo::ui {

namespace {

void closeSheetTrace(const QString& line) { qWarning().noquote() << "[CloseCashSheet]" << line; }

// Adds one line to a column: the label takes the spare width and wraps, the amount keeps its own
// width at the right. Empty styles leave a label as the application styles it, and indent moves
// the whole line, as with the 16 pixels of the payment methods.
QLabel* moneyRow(QVBoxLayout* into, QWidget* parent, const QString& label, const QString& value,
                 const QString& valueStyle = {}, const QString& labelStyle = {}, int indent = 0)
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(indent, 0, 0, 0);
    auto* left = cash::makePlainLabel(label, parent);
    left->setWordWrap(true);
    if (!labelStyle.isEmpty())
        left->setStyleSheet(labelStyle);
    auto* right = cash::makePlainLabel(value, parent);
    if (!valueStyle.isEmpty())
        right->setStyleSheet(valueStyle);
    row->addWidget(left, 1);
    row->addSpacing(8);
    row->addWidget(right);
    into->addLayout(row);
    return right;
}

// The selector is the object name, so background and border stay on the card and do not spread to
// its children. Callers cast card->layout() to QVBoxLayout without a test, so the layout installed
// here must remain of that type.
QFrame* reviewCard(QWidget* parent, const QString& background)
{
    auto* card = new QFrame(parent);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setObjectName(QStringLiteral("close-cash-review-card"));
    card->setStyleSheet(QStringLiteral("#close-cash-review-card { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(background, theme::border.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    return card;
}

QCoro::Task<std::optional<PdfPrintTarget>> pickPrinterWithDialog(QWidget* parent)
{
    // Held by the coroutine frame, because the dialog writes the user's choices into this printer
    // and they are read after the dialog has finished.
    auto printer = std::make_shared<QPrinter>();
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setDocName(QStringLiteral("Document"));
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the event loop goes on while the coroutine waits for the dialog.
    dialog->open();
    // A named awaiter: a temporary one is destroyed twice by this compiler.
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return pdfPrintTargetOf(*printer);
}

} // namespace

// Fills either the printer name or the output file, never both. A choice to print into "a.pdf"
// gives an empty printer name and "a.pdf"; a real printer called "Office" gives "Office" and an
// empty file name.
PdfPrintTarget pdfPrintTargetOf(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        return {QString(), printer.outputFileName()};
    return {printer.printerName(), QString()};
}

// The labels, fields and buttons are created here as children of the dialog and placed below;
// adding them to a layout or a tile moves them to their real parent. The state and the texts are
// held by reference and must outlive the dialog.
CloseCashSheet::CloseCashSheet(AppState& state, const AppLocalizations& l10n, DesktopServices services, Args args,
                               QWidget* parent)
    : RoundedDialog(Frame{14}, parent), m_state(state), m_l10n(l10n), m_services(std::move(services)),
      m_args(std::move(args)), m_reloadTimer(new QTimer(this)), m_pickPrinter(pickPrinterWithDialog),
      m_progress(new QProgressBar(this)), m_empty(new QLabel(this)), m_expected(new QLabel(this)),
      m_difference(new QLabel(this)), m_status(new QLabel(this)), m_counted(new QLineEdit(this)),
      m_note(new QPlainTextEdit(this)), m_error(new QLabel(this)),
      m_report(new QPushButton(l10n.uiGerarRelatorio(), this)), m_confirm(new QPushButton(l10n.closeCash(), this))
{
    setObjectName(QStringLiteral("close-cash-sheet"));
    setModal(true);
    const QRect screen = parent && parent->screen() ? parent->screen()->availableGeometry()
                                                    : QGuiApplication::primaryScreen()->availableGeometry();
    // On an available area of 1920 by 1080 this gives 900 by 820, as 90% of the height would be
    // 972. On 1366 by 768 it gives 900 by 691.
    resize(qMin(900, screen.width() - 40), qMin(int(screen.height() * 0.9), 820));

    // The opener's figures until the first load ends.
    m_figures.totalsByMethod = m_args.precomputedPayments;
    m_figures.receivedTotal = m_args.precomputedSessionTotal;
    // Null entries are skipped. When no session has the id, m_session stays null: the review then
    // leaves out its first card, and expectedCash() passes the null on together with the opener's
    // fallback amount.
    for (const auto& s : state.cashSessions())
        if (s && s->id == m_args.sessionId)
            m_session = s;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport, which is what lets the long labels wrap; only
    // the height scrolls when the cards grow.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("close-cash-content"));
    content->setStyleSheet(QStringLiteral("#close-cash-content { background: white; }"));
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(10);

    column->addWidget(cash::makePlainLabel(l10n.closeCash(), content, QString::fromLatin1(textRole::title)));
    m_progress->setObjectName(QStringLiteral("close-cash-busy"));
    // Equal minimum and maximum make the bar an endless busy indicator, since the length of the
    // work is not known.
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(4);
    m_progress->setTextVisible(false);
    m_progress->hide();
    column->addWidget(m_progress);
    m_empty->setObjectName(QStringLiteral("close-cash-empty"));
    m_empty->setText(l10n.uiNenhumRegistroEncontradoEstaSessao());
    m_empty->setProperty(textRole::property, textRole::caption);
    m_empty->hide();
    column->addWidget(m_empty);

    // The conference card: expected against counted, the count and the note.
    auto* conference = new QFrame(content);
    conference->setObjectName(QStringLiteral("close-cash-conference"));
    conference->setAttribute(Qt::WA_StyledBackground);
    conference->setStyleSheet(QStringLiteral("#close-cash-conference { background: #FFF8F1; border: 1px solid #F0DCC8; border-radius: 12px; }"));
    auto* conferenceColumn = new QVBoxLayout(conference);
    conferenceColumn->setContentsMargins(14, 14, 14, 14);
    conferenceColumn->setSpacing(10);
    auto* heading = new QHBoxLayout();
    heading->addWidget(new IconLabel(MaterialIcon::checklist, 20, cash::palette::accent, conference));
    auto* headingText = cash::makePlainLabel(m_l10n.closeCashAdvancedTitle(), conference,
                                             QString::fromLatin1(textRole::subtitle));
    heading->addWidget(headingText, 1);
    conferenceColumn->addLayout(heading);
    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(10);
    // Value and caption were created with the dialog as parent, so they are moved into the tile
    // before they are laid out. The caption may be null, as for the expected amount, which has no
    // status line.
    auto tile = [conference](const QString& label, QLabel* value, QLabel* caption) {
        auto* box = new QFrame(conference);
        box->setObjectName(QStringLiteral("close-cash-tile"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#close-cash-tile { background: white; border: 1px solid rgba(0,0,0,15); border-radius: 12px; }"));
        auto* c = new QVBoxLayout(box);
        c->setContentsMargins(10, 10, 10, 10);
        c->setSpacing(2);
        auto* l = cash::makePlainLabel(label, box);
        l->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
        c->addWidget(l);
        value->setParent(box);
        value->setTextFormat(Qt::PlainText);
        c->addWidget(value);
        if (caption) {
            caption->setParent(box);
            c->addWidget(caption);
        }
        return box;
    };
    m_expected->setObjectName(QStringLiteral("close-cash-expected"));
    m_difference->setObjectName(QStringLiteral("close-cash-difference"));
    m_status->setObjectName(QStringLiteral("close-cash-status"));
    tiles->addWidget(tile(m_l10n.cashPageExpectedCash(), m_expected, nullptr), 1);
    tiles->addWidget(tile(m_l10n.cashDifference(), m_difference, m_status), 1);
    conferenceColumn->addLayout(tiles);
    conferenceColumn->addWidget(cash::makePlainLabel(m_l10n.closeCashCountedCash(), conference,
                                                     QString::fromLatin1(textRole::caption)));
    auto* countedRow = new QHBoxLayout();
    countedRow->setSpacing(4);
    countedRow->addWidget(cash::makePlainLabel(AppCurrency::inputPrefixOf(m_state), conference));
    m_counted->setObjectName(QStringLiteral("close-cash-counted"));
    m_counted->setMinimumHeight(38);
    // The hint only steers on-screen keyboards and other input methods. What counts as an amount
    // is decided when countedCash() parses the text.
    m_counted->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    countedRow->addWidget(m_counted, 1);
    conferenceColumn->addLayout(countedRow);
    conferenceColumn->addWidget(cash::makePlainLabel(m_l10n.cashClosingNote(), conference,
                                                     QString::fromLatin1(textRole::caption)));
    m_note->setObjectName(QStringLiteral("close-cash-note"));
    m_note->setFixedHeight(64);
    conferenceColumn->addWidget(m_note);
    column->addWidget(conference);

    // The cards have a layout of their own so that rebuildCards() can replace them and the new
    // ones still land between the conference and the report button.
    m_cardsHost = new QVBoxLayout();
    column->addLayout(m_cardsHost);
    column->addWidget(makeDivider(content));
    m_report->setObjectName(QStringLiteral("close-cash-report"));
    m_report->setProperty(variant::property, variant::outlined);
    m_report->setIcon(makeIcon(MaterialIcon::pictureAsPdf, theme::primary, 18));
    m_report->setMinimumHeight(40);
    column->addWidget(m_report);
    m_error->setObjectName(QStringLiteral("close-cash-error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme::error.name()));
    m_error->hide();
    column->addWidget(m_error);
    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(l10n.cancel(), content);
    cancel->setObjectName(QStringLiteral("close-cash-cancel"));
    cancel->setProperty(variant::property, variant::outlined);
    cancel->setMinimumHeight(44);
    m_confirm->setObjectName(QStringLiteral("close-cash-confirm"));
    m_confirm->setProperty(variant::property, variant::filled);
    m_confirm->setMinimumHeight(44);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(m_confirm, 2);
    column->addLayout(buttons);
    column->addStretch(1);

    // Each start() runs the interval afresh, so a burst of changes ends in one load after the last
    // of them.
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(kReloadDelayMs);
    // Work may have begun after the timer was started. The request is then only remembered, and
    // setBusy(false) starts the timer again.
    connect(m_reloadTimer, &QTimer::timeout, this, [this] {
        if (m_busy)
            m_pendingReload = true;
        else
            load();
    });
    // This also runs when load() fills the field, so the tiles follow a count set by code as well
    // as a typed one.
    connect(m_counted, &QLineEdit::textChanged, this, [this] { refreshConference(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] { startDetached(closeSession(), "[CloseCashSheet]"); });
    connect(m_report, &QPushButton::clicked, this, [this] { showPrintOptions(); });

    m_listener = m_state.addListener([this] { scheduleReload(); });
    // Needs the host layout, the buttons and the progress bar from above: the first cards are
    // built from the opener's figures, and the call ends in setBusy(), which sets the buttons to
    // match.
    rebuildCards();
    // After the first frame.
    QTimer::singleShot(0, this, [this] { load(); });
}

// The listener captures this, so it has to leave the state before the dialog is gone; otherwise
// the next change would call into a destroyed object.
CloseCashSheet::~CloseCashSheet()
{
    m_reloadTimer->stop();
    m_state.removeListener(m_listener);
}

// Computed on each call from the current figures, so a caller gets a new result after a load
// without any cached amount to refresh.
double CloseCashSheet::expectedCash() const
{
    return closeSheetExpectedCash(m_figures, m_session.get(), m_args.fallbackCashAmount);
}

// Parsed from the field each time; the text is the only copy of the count. An empty optional means
// that there is no usable amount, and closeSession() refuses it.
std::optional<double> CloseCashSheet::countedCash() const { return parseCountedCash(m_counted->text()); }

// While busy the change is only noted, which keeps m_figures still for the print job that is
// reading them. Several changes in that time share the one flag.
void CloseCashSheet::scheduleReload()
{
    if (m_busy) {
        m_pendingReload = true;
        return;
    }
    m_reloadTimer->start();
}

// Derives the visible and enabled state of the controls from the flag and the figures together. It
// can therefore be called with the unchanged flag, as rebuildCards() does, just to apply new
// figures.
void CloseCashSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
    m_empty->setVisible(!busy && m_figures.ordersNotFound());
    m_report->setEnabled(!busy);
    // Orders that block the closing keep the button off even when nothing runs; the review card
    // lists them with their reasons.
    m_confirm->setEnabled(!busy && m_figures.blockingChecks.isEmpty());
    // Changes that came while busy make one load now.
    if (!busy && m_pendingReload) {
        // Cleared before the timer starts, so that one remembered change does not lead to a second
        // load. The timer also keeps this call from entering load() directly, which itself ends
        // here.
        m_pendingReload = false;
        m_reloadTimer->start();
    }
}

// Takes the figures from the state, then updates the cards, the controls and finally the
// conference, which all read m_figures.
void CloseCashSheet::load()
{
    // Computed in one go on the event loop: nothing interleaves with it, so the busy flag of a load only
    // shows while print jobs run.
    setBusy(true);
    // This load reads the state as it is now, so an earlier request is already met by it.
    m_pendingReload = false;
    ++m_loads;
    // If the computation throws, the assignment does not happen and the previous figures stay on
    // screen. The steps after the catch run in either case, so the dialog does not remain busy.
    try {
        const auto source = closeCashSource(m_state, m_args.sessionId, m_args.initialOrders, m_args.initialItems);
        m_figures = computeCloseCashFigures(source, m_state.products());
        rebuildCards();
    } catch (const std::exception& e) {
        closeSheetTrace(QStringLiteral("erro ao carregar a sessao %1: %2").arg(m_args.sessionId, QString::fromUtf8(e.what())));
    }
    setBusy(false);
    // The count is filled in once, with the expected amount, so an untouched field means no
    // difference. Later loads leave the field alone, or they would overwrite what the user has
    // typed.
    if (!m_countedInitialised) {
        m_countedInitialised = true;
        // QString::number() writes a point whatever the locale, with no grouping. An expected
        // 1234.5 becomes "1234.50", and "1234,50" where the currency uses a decimal comma.
        m_counted->setText(
            QString::number(expectedCash(), 'f', 2).replace(u'.', AppCurrency::formatOf(m_state).decimalSeparator()));
    }
    // Needed although the field has a textChanged handler: a later load changes the expected
    // amount but not the text, so no signal would come.
    refreshConference();
}

// Typing runs this on each change, so it only sets the text and colour of the three tile labels
// and leaves the cards below as they are.
void CloseCashSheet::refreshConference()
{
    const auto format = AppCurrency::formatOf(m_state);
    const auto conference = closeSheetConference(countedCash(), m_figures, m_session.get());
    const auto status = cashDifferenceStatus(conference.difference);
    const QColor color = status == CashDifferenceStatus::balanced ? cash::palette::green
                         : status == CashDifferenceStatus::surplus ? cash::palette::blue
                                                                    : cash::palette::red;
    m_expected->setText(format.format(conference.expectedCashAmount));
    m_expected->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 800;"));
    // Shown without its sign: differences of 5 and -5 both read as 5, and the status text and the
    // colour tell them apart.
    m_difference->setText(format.format(std::fabs(conference.difference)));
    m_difference->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 800; color: %1;").arg(color.name()));
    m_status->setText(cashDifferenceStatusText(status, m_l10n));
    m_status->setStyleSheet(QStringLiteral("font-size: 10px; color: %1;").arg(color.name()));
}

// The cards are replaced as a whole, because the rows depend on which figures are present.
void CloseCashSheet::rebuildCards()
{
    // Deleted later rather than at once: the way here can lead from a click on a button inside
    // these very cards, which must survive until its handler has returned.
    if (m_cards)
        m_cards->deleteLater();
    m_cards = buildReviewCards(this);
    m_cardsHost->addWidget(m_cards);
    // The busy flag does not change here; the call applies the new figures to the confirm button
    // and to the notice for missing orders.
    setBusy(m_busy);
}

// Lays out m_figures as they stand and computes no totals of its own. The first card, with the
// cash reckoning, needs a session; the second, with orders, fees, payments and blocking orders, is
// built without one too.
QWidget* CloseCashSheet::buildReviewCards(QWidget* parent)
{
    const auto format = AppCurrency::formatOf(m_state);
    // Captures the format by reference, so it may be used only while this function runs and must
    // not go into a signal handler.
    auto money = [&format](double v) { return format.format(v); };
    const QString red = cash::palette::red.name();
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("close-cash-review"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Ends with a semicolon so that callers can append further properties, as the expected cash
    // row does with its bold weight.
    const QString dim = QStringLiteral("color: #6B7378; font-size: 12px;");

    if (const CashSession* session = m_session.get()) {
        auto* card = reviewCard(box, QStringLiteral("rgba(255, 219, 207, 77)"));
        auto* c = static_cast<QVBoxLayout*>(card->layout());
        auto* head = new QHBoxLayout();
        head->addWidget(new IconLabel(MaterialIcon::calculate, 18, theme::primary, card));
        auto* title = cash::makePlainLabel(m_l10n.cashConference(), card);
        title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(theme::primary.name()));
        head->addWidget(title, 1);
        c->addLayout(head);
        moneyRow(c, card, m_l10n.initialCashAmount() + QStringLiteral(" (") + m_l10n.cash() + QStringLiteral(")"), money(session->initialAmount));
        moneyRow(c, card, m_l10n.uiVendidoMetric(), money(m_figures.soldTotal));
        moneyRow(c, card, m_l10n.uiRecebido(), money(m_figures.receivedTotal));
        moneyRow(c, card, m_l10n.uiPendencias(), money(m_figures.pendingTotal),
                 QStringLiteral("font-weight: 700;") + (m_figures.pendingTotal > 0 ? QStringLiteral("color: %1;").arg(red) : QString()));
        // "Dinheiro" is the key of cash in the totals, not a text for the user; the row shows the
        // translated label. Without cash payments the amount is 0 and the row still appears.
        const double cashAmount = m_figures.totalsByMethod.value(QStringLiteral("Dinheiro"), 0);
        moneyRow(c, card, QStringLiteral("- ") + m_l10n.cash(), money(cashAmount), dim, dim, 16);
        // Cash has its own row just above, so it is skipped here and does not appear twice.
        for (const auto& [method, amount] : m_figures.totalsByMethod)
            if (method != u"Dinheiro")
                moneyRow(c, card, QStringLiteral("- ") + OrderPaymentRules::paymentMethodLabel(method, m_l10n), money(amount), dim,
                         dim, 16);
        // The test is for movements, not for amounts: once there is one, both rows appear, even if
        // one of the totals is zero.
        if (!session->movements.isEmpty()) {
            moneyRow(c, card, m_l10n.cashSupplies(), money(session->supplyTotal()),
                     QStringLiteral("color: %1;").arg(cash::palette::green.name()));
            moneyRow(c, card, m_l10n.cashWithdrawals(), money(session->withdrawalTotal()),
                     QStringLiteral("color: %1;").arg(red));
        }
        c->addWidget(makeDivider(card));
        const double balance = session->movementBalance();
        // Spells out the sum with the sign in the text. With 100 at the start, 250 in cash and a
        // balance of -30 it reads 100 + 250 − 30; the balance is negated so that no second minus
        // appears. A balance of zero is written as + 0.
        moneyRow(c, card, m_l10n.expectedCashAmount() + QStringLiteral(" (") + m_l10n.cash() + QStringLiteral(")"),
                 money(session->initialAmount) + QStringLiteral(" + ") + money(cashAmount)
                     + (balance < 0 ? QStringLiteral(" − ") + money(-balance) : QStringLiteral(" + ") + money(balance)),
                 dim, dim + QStringLiteral("font-weight: 700;"));
        // The result comes from the shared rule and is not added up here, so the line above only
        // explains it.
        const CloseSheetReviewExpected expected = closeSheetReviewExpected(m_figures, *session, cashAmount);
        auto* total = cash::makePlainLabel(QStringLiteral("= ") + money(expected.cash), card);
        total->setObjectName(QStringLiteral("close-cash-review-expected"));
        total->setAlignment(Qt::AlignRight);
        total->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 700;").arg(theme::primary.name()));
        c->addWidget(total);
        if (expected.showsAllMethods())
            moneyRow(c, card, m_l10n.expectedCashAmount() + QStringLiteral(" (") + m_l10n.total() + QStringLiteral(")"), money(expected.allMethods), dim, dim);
        column->addWidget(card);
    }

    auto* card = reviewCard(box, QStringLiteral("white"));
    auto* c = static_cast<QVBoxLayout*>(card->layout());
    c->addWidget(cash::makePlainLabel(m_l10n.uiRelatorioPedidos(), card, QString::fromLatin1(textRole::subtitle)));
    moneyRow(c, card, m_l10n.uiVendas() + QStringLiteral(":"), money(m_figures.soldTotal), QStringLiteral("font-weight: 600;"));
    moneyRow(c, card, m_l10n.uiRecebido() + QStringLiteral(":"), money(m_figures.receivedTotal), QStringLiteral("font-weight: 600;"));
    moneyRow(c, card, m_l10n.uiPendencias() + QStringLiteral(":"), money(m_figures.pendingTotal),
             QStringLiteral("font-weight: 700;") + (m_figures.pendingTotal > 0 ? QStringLiteral("color: %1;").arg(red) : QString()));
    // An empty list leaves out the divider and the heading as well; the payments and the blocking
    // orders below follow the same pattern.
    if (!m_figures.soldItems.isEmpty()) {
        c->addWidget(makeDivider(card));
        c->addWidget(cash::makePlainLabel(m_l10n.uiItensVendidos2(), card));
        for (const auto& item : m_figures.soldItems)
            moneyRow(c, card, item.name + QStringLiteral(" - ") + item.displayQuantityLabel(m_l10n), money(item.total));
    }
    // Charges of zero get no row. The discounts are held as a positive total and negated for
    // display, so 12 is shown as -12.
    if (m_figures.deliveryFeesTotal > 0 || m_figures.serviceFeesTotal > 0 || m_figures.discountsTotal > 0) {
        const QString italic = QStringLiteral("font-style: italic; color: #5F6A70;");
        if (m_figures.deliveryFeesTotal > 0)
            moneyRow(c, card, m_l10n.deliveryFee(), money(m_figures.deliveryFeesTotal), {}, italic);
        if (m_figures.serviceFeesTotal > 0)
            moneyRow(c, card, m_l10n.serviceFee(), money(m_figures.serviceFeesTotal), {}, italic);
        // The discounts close the breakdown on the sold total.
        if (m_figures.discountsTotal > 0)
            moneyRow(c, card, m_l10n.discount(), money(-m_figures.discountsTotal), {}, italic);
    }
    if (!m_figures.totalsByMethod.isEmpty()) {
        c->addWidget(makeDivider(card));
        c->addWidget(cash::makePlainLabel(m_l10n.uiPagamentos(), card));
        for (const auto& [method, amount] : m_figures.totalsByMethod)
            moneyRow(c, card, OrderPaymentRules::paymentMethodLabel(method, m_l10n), money(amount));
    }
    // The same list that turns off the confirm button in setBusy(), shown here with a way to
    // correct each order.
    if (!m_figures.blockingChecks.isEmpty()) {
        c->addWidget(makeDivider(card));
        auto* heading = cash::makePlainLabel(m_l10n.uiPendenciasFinanceirasBloqueiamCaixa(), card);
        heading->setObjectName(QStringLiteral("close-cash-blocking"));
        heading->setWordWrap(true);
        heading->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(red));
        c->addWidget(heading);
        for (const auto& check : m_figures.blockingChecks) {
            auto* blocking = new QFrame(card);
            blocking->setObjectName(QStringLiteral("close-cash-blocking-order"));
            blocking->setAttribute(Qt::WA_StyledBackground);
            blocking->setStyleSheet(QStringLiteral("#close-cash-blocking-order { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                        .arg(cash::tinted(cash::palette::red, 20), cash::tinted(cash::palette::red, 51)));
            auto* b = new QVBoxLayout(blocking);
            b->setContentsMargins(10, 8, 10, 8);
            auto* label = cash::makePlainLabel(friendlyOrderLabel(m_l10n, check.label, check.orderNumber, check.type), blocking);
            label->setStyleSheet(QStringLiteral("font-weight: 700;"));
            b->addWidget(label);
            // An entry can be in the list without a reason text of its own; the general sentence
            // then takes its place.
            auto* reason = cash::makePlainLabel(
                check.closeCashBlockingReason(m_l10n).value_or(m_l10n.cashClosureOrderNeedsCorrection()), blocking);
            reason->setWordWrap(true);
            b->addWidget(reason);
            auto* correct = cash::makeCashButton(m_l10n.uiCorrigirPedido(), MaterialIcon::openInNew, variant::outlined,
                                                 theme::primary, blocking,
                                                 QStringLiteral("close-cash-correct-") + check.orderId);
            auto* right = new QHBoxLayout();
            right->addStretch(1);
            right->addWidget(correct);
            b->addLayout(right);
            // Copied for the handler, because check refers into m_figures, and the next load
            // replaces that list while the button may still be alive.
            const QString orderId = check.orderId;
            connect(correct, &QPushButton::clicked, this,
                    [this, orderId] { startDetached(correctOrder(orderId), "[CloseCashSheet]"); });
            c->addWidget(blocking);
        }
    }
    column->addWidget(card);
    return box;
}

// Checks the count, asks about a difference where the rule wants it, then lets the state close the
// session. The dialog ends as accepted only when the state reports it closed.
QCoro::Task<> CloseCashSheet::closeSession()
{
    QPointer<CloseCashSheet> self(this);
    // Read once, so the amount in the question is the amount that is saved. Zero is a valid count
    // for an empty drawer; only a missing or negative one is refused.
    const auto counted = countedCash();
    if (!counted || *counted < 0) {
        showSnackbar(this, SnackbarRequest(m_l10n.closeCashEnterCounted()));
        co_return;
    }
    // No text means that there is nothing to confirm. When the user declines, the coroutine ends
    // and the dialog stays open with the count and the note intact.
    if (const auto question = closeCashConfirmationText(*counted, expectedCash(), AppCurrency::formatOf(m_state), m_l10n)) {
        const bool confirmed = co_await askToConfirm(this, m_l10n.closeCashConfirmDifference(), *question,
                                                     m_l10n.cancel(), m_l10n.confirm());
        if (!self || !confirmed)
            co_return;
    }
    const QString noteText = m_note->toPlainText().trimmed();
    // A note of blanks only counts as no note and is passed as an empty optional, not as an empty
    // string.
    const std::optional<QString> note = noteText.isEmpty() ? std::nullopt : std::optional<QString>(noteText);
    // Taken before the await, since the parent cannot be asked for once the dialog is gone. The
    // refusal message is shown there.
    QPointer<QWidget> beneath = parentWidget();
    // Turned off before control goes back to the event loop. The error path below restores it
    // through setBusy().
    m_confirm->setEnabled(false);
    try {
        const bool closed = co_await m_state.closeCashSession(m_args.sessionId, note, *counted);
        if (!self)
            co_return;
        if (closed)
            accept();
        else
            reject();
    } catch (const StateError& refusal) {
        const QString text = QString::fromUtf8(refusal.what());
        closeSheetTrace(QStringLiteral("falha ao fechar a sessao %1: recusado").arg(m_args.sessionId));
        // A refusal by the state ends the dialog, so its text goes to the widget beneath, which
        // may still exist when the dialog does not. Other errors keep the dialog open and appear
        // in its error label, so the user can try again.
        if (self)
            reject();
        if (beneath)
            showSnackbar(beneath, SnackbarRequest(text));
    } catch (...) {
        const QString text = currentErrorText(std::current_exception());
        closeSheetTrace(QStringLiteral("erro ao fechar a sessao %1").arg(m_args.sessionId));
        if (!self)
            co_return;
        m_error->setText(text);
        m_error->show();
        // Recomputes the button instead of simply enabling it, so blocking orders still count
        // after the error.
        setBusy(m_busy);
    }
}

void CloseCashSheet::showPrintOptions()
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 16);
    auto* sheet = new BottomSheet(content, this, false, 520);
    sheet->setObjectName(QStringLiteral("close-cash-print-options"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Captures by reference, which is fine because it is called only within this function. The
    // click handler runs later and therefore copies the sheet pointer and the action.
    auto entry = [&](MaterialIcon icon, const QString& text, const QString& name, std::function<QCoro::Task<>()> run) {
        auto* button = new QPushButton(makeIcon(icon, theme::primary, 20), text, content);
        button->setObjectName(name);
        button->setProperty(variant::property, variant::text);
        button->setMinimumHeight(44);
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
        column->addWidget(button);
        connect(button, &QPushButton::clicked, this, [sheet, run] {
            // Closed first, so the options are out of the way before a printer dialog or the
            // preview opens.
            sheet->close();
            startDetached(run(), "[CloseCashSheet]");
        });
    };
    // These lambdas are not coroutines: they call a member and hand back its task. The task thus
    // does not depend on their captures, which go away with the buttons when the sheet is deleted.
    entry(MaterialIcon::print, m_l10n.uiImprimirTermica(), QStringLiteral("close-cash-print-thermal"), [this] { return printThermal(); });
    entry(MaterialIcon::pictureAsPdf, m_l10n.uiImprimirViaPDF(), QStringLiteral("close-cash-print-pdf"), [this] { return printPdf(); });
    entry(MaterialIcon::visibility, m_l10n.uiPreVisualizarPDF(), QStringLiteral("close-cash-preview-pdf"), [this] { return previewPdf(); });
    sheet->open();
}

// Prints from the figures of the last load. Being busy holds back reloads until the job ends, and
// a second call in that time returns at once.
QCoro::Task<> CloseCashSheet::printThermal()
{
    if (m_busy)
        co_return;
    QPointer<CloseCashSheet> self(this);
    setBusy(true);
    // Stays false when the service throws, so a reported failure and an exception lead to the same
    // message.
    bool printed = false;
    try {
        PrintService service(m_services.printing ? m_services.printing() : PrintDependencies::forProgram());
        printed = co_await service.imprimirRelatorioCaixa(
            closeCashReportInput(m_figures, m_session.get(), m_args.sessionId, m_l10n));
    } catch (...) {
        closeSheetTrace(QStringLiteral("falha ao imprimir o relatorio da sessao %1").arg(m_args.sessionId));
    }
    if (!self)
        co_return;
    // May start the reload that was put off during the print.
    setBusy(false);
    showSnackbar(this, SnackbarRequest(printed ? m_l10n.uiRelatorioImpressoDetalhado() : m_l10n.uiFalhaImprimirRelatorio()));
}

// Takes the totals from m_figures and reads the order details from the state. All of this happens
// before the co_await and no member is used after it, so no QPointer is needed here.
QCoro::Task<QByteArray> CloseCashSheet::buildPdf(PdfPageFormat format)
{
    auto documents = m_services.cashDocuments ? m_services.cashDocuments : DesktopServices::nulls().cashDocuments;
    const auto source = closeCashSource(m_state, m_args.sessionId, m_args.initialOrders, m_args.initialItems);
    auto detailed = closeCashDetailedOrdersPayload(source, m_state.products(), m_l10n);
    PdfCashReportInput input = closeCashPdfReportInput(m_figures, m_session.get(), m_args.sessionId, std::move(detailed), m_l10n);
    // The format is a parameter so that the preview page can ask for the same report on another
    // paper size.
    input.pageFormat = format;
    co_return co_await documents->closingReportPdf(std::move(input));
}

// Three outcomes: no value when the user cancels or the dialog is gone, true or false for the
// result of sending. The bytes come by value because they must live in the coroutine across the
// printer dialog.
QCoro::Task<std::optional<bool>> CloseCashSheet::sendToPickedPrinter(QByteArray pdf)
{
    QPointer<CloseCashSheet> self(this);
    const auto printer = co_await m_pickPrinter(this);
    if (!self || !printer)
        co_return std::nullopt;
    // Without a print factory, or when the factory brings no printer platform, the job goes to
    // CUPS.
    auto platform = m_services.printing ? m_services.printing().printers : nullptr;
    if (!platform)
        platform = std::make_shared<CupsPrinterPlatform>();
    co_return sendCashReportPdf(*platform, *printer, pdf);
}

// The print action of the preview page. Cancelling gives no value and so no message, and the bytes
// are those of the page, not built again.
QCoro::Task<> CloseCashSheet::printPdfBytes(QByteArray pdf)
{
    QPointer<CloseCashSheet> self(this);
    const auto sent = co_await sendToPickedPrinter(std::move(pdf));
    if (self && sent)
        showSnackbar(this, SnackbarRequest(*sent ? m_l10n.uiImpressaoViaPDFEnviada() : m_l10n.uiFalhaImprimirViaPDF()));
}

QCoro::Task<> CloseCashSheet::printPdf()
{
    QPointer<CloseCashSheet> self(this);
    setBusy(true);
    // Stays empty if the printer dialog is cancelled, which keeps that case apart from false, the
    // failed print.
    std::optional<bool> sent;
    try {
        QByteArray bytes = co_await buildPdf();
        if (!self)
            co_return;
        sent = co_await sendToPickedPrinter(std::move(bytes));
    } catch (...) {
        closeSheetTrace(QStringLiteral("falha ao imprimir via PDF a sessao %1: ").arg(m_args.sessionId)
                        + currentErrorText(std::current_exception()));
        // Errors while building the document and while sending it both end here and are reported
        // as a failed print.
        sent = false;
    }
    if (!self)
        co_return;
    setBusy(false);
    // A cancelled printer dialog says nothing.
    if (sent)
        showSnackbar(this, SnackbarRequest(*sent ? m_l10n.uiImpressaoViaPDFEnviada() : m_l10n.uiFalhaImprimirViaPDF()));
}

// Builds the document before the page exists, so a failure shows a red message in this dialog and
// no empty preview opens.
QCoro::Task<> CloseCashSheet::previewPdf()
{
    QPointer<CloseCashSheet> self(this);
    QByteArray bytes;
    try {
        bytes = co_await buildPdf();
    } catch (...) {
        const QString text = currentErrorText(std::current_exception());
        closeSheetTrace(QStringLiteral("falha ao pre-visualizar o PDF da sessao %1").arg(m_args.sessionId));
        if (self)
            showSnackbar(this, SnackbarRequest(m_l10n.uiFalhaImprimirViaPDF() + QStringLiteral(" ") + text)
                                   .withTone(SnackbarTone::red));
        co_return;
    }
    if (!self)
        co_return;
    QPointer<CloseCashSheet> guard(this);
    // The page can ask for another format at a later time, so the closure holds a guarded pointer.
    // With the dialog gone it throws, and the error reaches the page through the task.
    CashPreviewPage::Rebuild rebuild = [guard](PdfPageFormat format) -> QCoro::Task<QByteArray> {
        if (!guard)
            throw std::runtime_error("the closing sheet is gone");
        auto building = guard->buildPdf(format);
        co_return co_await std::move(building);
    };
    auto* page = new CashPreviewPage(bytes, m_l10n, m_services, [this](const QByteArray& pdf) { return printPdfBytes(pdf); },
                                     std::move(rebuild));
    co_await pushPage(this, m_l10n.uiPreVisualizarDetalhado(), page);
}

// Opens the correction of one blocking order and loads the figures again afterwards. The id is
// taken by value because the text must survive the awaits.
QCoro::Task<> CloseCashSheet::correctOrder(QString orderId)
{
    QPointer<CloseCashSheet> self(this);
    // The order is held in a local, so a reload that replaces m_figures during the correction does
    // not take it away. An id without an order ends the call quietly.
    const auto order = m_figures.ordersById.value(orderId);
    if (!order)
        co_return;
    auto port = m_services.orderCorrection ? m_services.orderCorrection : DesktopServices::nulls().orderCorrection;
    // The items provider captures the state and not the dialog, so it does not depend on the
    // dialog still being there.
    AppState* state = &m_state;
    try {
        // Named first: temporaries with captures inside a co_await expression are destroyed twice by this compiler.
        OrderCorrectionPort::ItemsProvider itemsOf = [state, orderId] {
            // Read from the order history at each call, limited to this one id, so the correction
            // gets the items as they are at that moment.
            return state->orderHistory().orders(OrderSelection::withIds({orderId})).items.value(orderId);
        };
        // Goes through the delayed reload, so several edits in a row lead to one load; the guard
        // covers edits made after the dialog has closed.
        std::function<void()> changed = [self] {
            if (self)
                self->scheduleReload();
        };
        auto correcting = port->open(this, order, itemsOf, changed);
        co_await correcting;
    } catch (...) {
        closeSheetTrace(QStringLiteral("erro ao corrigir o pedido %1: ").arg(orderId)
                        + currentErrorText(std::current_exception()));
    }
    // Runs after an error as well, because part of the correction may already be in the state.
    if (self)
        load();
}

// Gives true only if the session was closed from this dialog; cancelling and a refusal both give
// false. The result is taken from the awaiter and not from the sheet, which deletes itself on
// closing.
QCoro::Task<bool> showCloseCashSheet(AppState& state, const AppLocalizations& l10n, DesktopServices services,
                                     CloseCashSheet::Args args, QWidget* parent)
{
    QPointer<CloseCashSheet> sheet = new CloseCashSheet(state, l10n, std::move(services), std::move(args), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    // A named awaiter: a temporary one is destroyed twice by this compiler.
    DialogFinished finished{sheet.data()};
    const int result = co_await finished;
    co_return result == QDialog::Accepted;
}

} // namespace mesavo::ui
