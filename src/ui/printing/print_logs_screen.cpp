/*
 * Shows the print log as a filtered list that loads page by page, and lets the user reprint failed
 * rows, export the rows or clear the log. Filter changes go through restart(), which asks the
 * pager for a first page; load() awaits it and render() brings the widgets in line with the pager.
 * Each request carries a generation, so late answers for an old filter can be told apart. The
 * coroutines hold a QPointer to the screen and test it after each wait before touching members,
 * since the page may be closed meanwhile.
 */
#include "printing/print_logs_screen.h"

#include "kit/chip.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "kit/progress_ring.h"
#include "kit/rounded_dialog.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "printing/print_log_export.h"
#include "printing/print_log_replay.h"
#include "printing/print_log_replayer.h"
#include "printing/print_service.h"
#include "share/share_hand_off.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace mesavo::ui {

namespace {

const QColor kPrintLogsGreen(0x2E, 0x7D, 0x32);
const QColor kPrintLogsRedAccent(0xFF, 0x52, 0x52);

QLabel* printLogsLabel(const QString& text, QWidget* parent, const char* role = textRole::body)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // references and messages are outside text
    label->setProperty(textRole::property, role);
    return label;
}

// A row of the list that reports its clicks.
class PrintLogRow final : public QFrame {
public:
    explicit PrintLogRow(std::function<void()> onClick, QWidget* parent) : QFrame(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        // A press that is dragged off the row before release does not count as a click. The
        // position is in the row's own coordinates, as rect() is.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// Returns an empty string for a date that cannot be parsed; rowWidget() then leaves the stamp out.
QString printLogStamp(const QString& data)
{
    const auto at = LocalDateTime::parse(data);
    if (!at)
        return {};
    return at->toString(u"dd/MM HH:mm:ss");
}

// Resolves when the dialog finishes: to the two chosen days on OK, to nothing otherwise. l10n is
// taken by reference and must live until then.
QCoro::Task<std::optional<PrintLogRange>> pickRangeInDialog(QWidget* parent, const AppLocalizations& l10n,
                                                            std::optional<PrintLogRange> current)
{
    const QDate today = Clock::now().toQDate();
    const auto [first, last] = PrintLogsScreen::allowedRange(today);
    QPointer<RoundedDialog> dialog = new RoundedDialog(RoundedDialog::Frame{14}, parent);
    dialog->setObjectName(QStringLiteral("print-logs-range-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(printLogsLabel(l10n.uiFiltrarData(), dialog, textRole::title));
    auto* calendars = new QHBoxLayout();
    calendars->setSpacing(16);
    // Builds one captioned calendar, limited to the allowed days, and adds it to the shared row.
    // The two calls below differ only in name, caption and initial day.
    const auto calendar = [&](const QString& name, const QString& caption, const QDate& initial) {
        auto* box = new QVBoxLayout();
        box->addWidget(printLogsLabel(caption, dialog, textRole::caption));
        auto* c = new QCalendarWidget(dialog);
        c->setObjectName(name);
        c->setDateRange(first, last);
        c->setSelectedDate(initial);
        c->setGridVisible(false);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        setCalendarArrows(c);
        box->addWidget(c);
        calendars->addLayout(box);
        return c;
    };
    auto* start = calendar(QStringLiteral("print-logs-range-start"), l10n.printLogsFrom(),
                           current ? current->first : today);
    auto* end = calendar(QStringLiteral("print-logs-range-end"), l10n.printLogsTo(), current ? current->second : today);
    // The end never comes before the start.
    QObject::connect(start, &QCalendarWidget::selectionChanged, end, [start, end] {
        // Raising the minimum also moves an earlier selection: with the end on 5 March, choosing
        // 10 March as the start puts the end on 10 March as well.
        end->setMinimumDate(start->selectedDate());
    });
    // The signal reports changes only, so the limit for the initial start day has to be set once
    // by hand.
    end->setMinimumDate(start->selectedDate());
    column->addLayout(calendars);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n.cancel(), dialog);
    cancel->setObjectName(QStringLiteral("print-logs-range-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("print-logs-range-ok"));
    ok->setProperty(variant::property, variant::filled);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    // The dialog deletes itself on closing, and its calendars with it, so the days are copied out
    // when it finishes. The shared pointer keeps the copy valid for both the handler and this
    // coroutine.
    auto picked = std::make_shared<PrintLogRange>();
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(),
                     [start, end, picked] { *picked = {start->selectedDate(), end->selectedDate()}; });
    // open() returns at once; the waiting is done by the co_await below, without a nested event
    // loop.
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // The handler stores the days on cancel too, so the result code decides whether they are used.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *picked;
}

// Shows the exported text for reading. Nobody waits for this dialog; it deletes itself on closing.
void showExportDialog(QWidget* parent, const QString& title, const QString& text, const QString& closeLabel)
{
    auto* dialog = new RoundedDialog(RoundedDialog::Frame{14}, parent);
    dialog->setObjectName(QStringLiteral("print-logs-export-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(720, 520);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(printLogsLabel(title, dialog, textRole::title));
    auto* body = new QPlainTextEdit(dialog);
    body->setObjectName(QStringLiteral("print-logs-export-text"));
    body->setReadOnly(true);
    // Without wrapping, each exported line stays on one visual line and long ones scroll sideways.
    body->setLineWrapMode(QPlainTextEdit::NoWrap);
    body->setPlainText(text);
    column->addWidget(body, 1);
    auto* close = new QPushButton(closeLabel, dialog);
    close->setObjectName(QStringLiteral("print-logs-export-close"));
    close->setProperty(variant::property, variant::text);
    column->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
}

} // namespace

// Runs from 1 January of last year to 1 January of next year, both included. For a day in 2025
// that is 2024-01-01 to 2026-01-01.
std::pair<QDate, QDate> PrintLogsScreen::allowedRange(const QDate& today)
{
    return {QDate(today.year() - 1, 1, 1), QDate(today.year() + 1, 1, 1)};
}

PrintLogsScreen::PrintLogsScreen(const AppLocalizations& l10n, PrintLogsScreenDeps deps, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("print-logs-screen"));
    // Missing dependencies get defaults here, so later code uses log, share, listPage and
    // pickRange without checks. The replayer and the printing factory may stay empty and are
    // tested where they are used. The log has to be settled before listPage, whose default
    // captures the pointer by value.
    if (!m_deps.log)
        m_deps.log = &DatabaseService::instance();
    if (!m_deps.share)
        m_deps.share = std::make_shared<NullShareHandOff>();
    if (!m_deps.listPage) {
        DatabaseService* log = m_deps.log;
        m_deps.listPage = [log](PrintLogFilter filter) { return log->listarLogsFiltradoAsync(std::move(filter)); };
    }
    if (!m_deps.pickRange)
        m_deps.pickRange = [&l10n = m_l10n](QWidget* parent, std::optional<PrintLogRange> current) {
            return pickRangeInDialog(parent, l10n, current);
        };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("print-logs-filter-bar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 12, 10);
    barRow->setSpacing(6);
    // A click toggles a checkable button by itself, but the click also leads to render(), which
    // sets the chips from m_success again. Clicking the active chip therefore leaves it checked.
    const auto chip = [&](const QString& name, const QString& label, std::optional<bool> value) {
        auto* c = new Chip(label, std::nullopt, bar);
        c->setObjectName(name);
        c->setCheckable(true);
        connect(c, &QPushButton::clicked, this, [this, value] { setOutcomeFilter(value); });
        barRow->addWidget(c);
        return c;
    };
    m_all = chip(QStringLiteral("print-logs-chip-all"), m_l10n.deliveryFilterAll(), std::nullopt);
    m_ok = chip(QStringLiteral("print-logs-chip-success"), m_l10n.success(), true);
    m_failed = chip(QStringLiteral("print-logs-chip-failed"), m_l10n.uiFalha(), false);
    barRow->addStretch(1);
    m_rangeLabel = printLogsLabel({}, bar, textRole::caption);
    m_rangeLabel->setObjectName(QStringLiteral("print-logs-range-label"));
    m_rangeLabel->hide();
    barRow->addWidget(m_rangeLabel);
    auto* menuButton = new QToolButton(bar);
    menuButton->setObjectName(QStringLiteral("print-logs-menu"));
    menuButton->setIcon(makeIcon(MaterialIcon::moreVert, theme::onSurface, 22));
    menuButton->setProperty(variant::property, variant::icon);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(menuButton);
    // The value is both the tail of the object name and the key that choose() compares, so the two
    // places must be changed together.
    const auto entry = [&](const QString& value, const QString& label) {
        QAction* action = menu->addAction(label);
        action->setObjectName(QStringLiteral("print-logs-action-") + value);
        connect(action, &QAction::triggered, this, [this, value] { choose(value); });
    };
    entry(QStringLiteral("refresh"), m_l10n.update());
    entry(QStringLiteral("clear"), m_l10n.uiLimparLogs());
    menu->addSeparator();
    entry(QStringLiteral("range"), m_l10n.uiFiltrarData());
    entry(QStringLiteral("range_clear"), m_l10n.uiLimparFiltroData());
    menu->addSeparator();
    entry(QStringLiteral("csv"), m_l10n.exportCsv());
    entry(QStringLiteral("txt"), m_l10n.uiExportarTexto());
    menuButton->setMenu(menu);
    barRow->addWidget(menuButton);
    layout->addWidget(bar);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(theme::border.name()));
    layout->addWidget(line);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("print-logs-list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeFetchOnScroll(); });
    // The bar can come within reach of the end without moving, for example when rows are laid out
    // or the window is resized, so range changes are watched as well.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeFetchOnScroll(); });
    layout->addWidget(m_scroll, 1);

    // Has to come last, because render() uses the chips, the range label and the scroll area built
    // above.
    restart();
}

QCoro::Task<> PrintLogsScreen::open(QWidget* from, const AppLocalizations& l10n, PrintLogsScreenDeps deps)
{
    auto* screen = new PrintLogsScreen(l10n, std::move(deps));
    auto task = pushPage(from, l10n.printLogs(), screen);
    co_await std::move(task);
}

// Gives a range only when both days are set, so the picker opens either with a full range or on
// today.
std::optional<PrintLogRange> PrintLogsScreen::range() const
{
    if (m_start && m_end)
        return PrintLogRange{*m_start, *m_end};
    return std::nullopt;
}

// Turns the chips and the picked days into a query. Fields left unset do not narrow it, so with no
// filter chosen the whole log matches.
PrintLogFilter PrintLogsScreen::currentFilter() const
{
    PrintLogFilter filter;
    filter.success = m_success;
    if (m_start)
        filter.startDay = LocalDateTime::fromParts(m_start->year(), m_start->month(), m_start->day());
    if (m_end)
        filter.endDay = LocalDateTime::fromParts(m_end->year(), m_end->month(), m_end->day());
    return filter;
}

// Runs the menu entry with this key; an unknown key does nothing. Work that waits is started
// detached, with a tag naming the action.
void PrintLogsScreen::choose(const QString& value)
{
    if (value == QLatin1String("refresh"))
        restart();
    else if (value == QLatin1String("clear"))
        startDetached(clearLogs(), "[PrintLogsScreen] limpar");
    else if (value == QLatin1String("range"))
        startDetached(pickRange(), "[PrintLogsScreen] filtro de data");
    else if (value == QLatin1String("range_clear"))
        clearRange();
    else if (value == QLatin1String("csv"))
        startDetached(exportRows(true), "[PrintLogsScreen] exportar CSV");
    else if (value == QLatin1String("txt"))
        startDetached(exportRows(false), "[PrintLogsScreen] exportar texto");
}

void PrintLogsScreen::setOutcomeFilter(std::optional<bool> success)
{
    m_success = success;
    restart();
}

void PrintLogsScreen::restart()
{
    // Always at once: a page still loading for the old filter is dropped when it arrives.
    startDetached(load(m_pager.restart(currentFilter())), "[PrintLogsScreen] listar");
    // Does not wait for the page, so the chips and the progress entry change right away.
    render();
}

// Does nothing when the pager has no further request to give.
void PrintLogsScreen::fetchNext()
{
    if (auto request = m_pager.next()) {
        startDetached(load(std::move(*request)), "[PrintLogsScreen] listar");
        render();
    }
}

// Loads one page and gives it to the pager under the generation it was requested for. The request
// is taken by value because it is still needed after the wait.
QCoro::Task<> PrintLogsScreen::load(PrintLogPager::Request request)
{
    QPointer<PrintLogsScreen> self(this);
    std::optional<QList<PrintLogEntry>> page;
    std::optional<QString> failure;
    try {
        auto task = m_deps.listPage(request.filter);
        page = co_await std::move(task);
    } catch (...) {
        // The error is only noted here, so that the check for a closed screen comes before
        // anything is shown.
        failure = currentErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        // If the pager does not take the failure, as for a filter since replaced, no message
        // appears.
        if (m_pager.fail(request.generation)) {
            render();
            showSnackbar(this, SnackbarRequest(*failure).withTone(SnackbarTone::red));
        }
        co_return;
    }
    if (m_pager.accept(request.generation, *page))
        render();
}

void PrintLogsScreen::maybeFetchOnScroll()
{
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Fetches when at most 200 pixels remain below: with a maximum of 1000, a value of 800 fetches
    // and 799 does not. Nothing is fetched while a page is loading. With no rows the first page is
    // left to restart(), so a failed first load is not repeated by mere layout changes.
    if (bar->maximum() - bar->value() <= 200 && !m_pager.loading() && m_pager.hasMore() && !m_pager.rows().isEmpty())
        fetchNext();
}

QWidget* PrintLogsScreen::rowWidget(const PrintLogEntry& row, QWidget* parent)
{
    // The handler keeps its own copy of the row, so it does not depend on the pager's list. Clicks
    // on successful rows arrive too and are ignored by retry().
    auto* frame = new PrintLogRow([this, row] { startDetached(retry(row), "[PrintLogsScreen] reimprimir"); }, parent);
    frame->setObjectName(QStringLiteral("print-logs-row"));
    frame->setProperty("logId", row.id);
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(14);
    h->addWidget(row.sucesso ? new IconLabel(MaterialIcon::checkCircle, 24, kPrintLogsGreen, frame)
                             : new IconLabel(MaterialIcon::refresh, 24, kPrintLogsRedAccent, frame),
                 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = printLogsLabel(m_l10n.uiRef(row.tipo.toUpper(), row.referencia.value_or(QStringLiteral("-"))), frame,
                                 textRole::subtitle);
    title->setObjectName(QStringLiteral("print-logs-row-title"));
    texts->addWidget(title);
    const QString stamp = printLogStamp(row.data);
    if (!stamp.isEmpty())
        texts->addWidget(printLogsLabel(stamp, frame, textRole::caption));
    if (row.mensagem && !row.mensagem->isEmpty()) {
        // At most three lines, then an ellipsis.
        QString message = *row.mensagem;
        const QStringList lines = message.split(u'\n');
        // Both limits can apply in turn. Five short lines become the first three and an ellipsis;
        // three lines of 200 characters pass the line limit but are then cut to 360 characters and
        // an ellipsis.
        if (lines.size() > 3)
            message = lines.mid(0, 3).join(u'\n') + QStringLiteral("…");
        if (message.size() > 360)
            message = message.left(360) + QStringLiteral("…");
        auto* text = printLogsLabel(message, frame, textRole::caption);
        text->setObjectName(QStringLiteral("print-logs-row-message"));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kPrintLogsRedAccent.name()));
        texts->addWidget(text);
    }
    h->addLayout(texts, 1);
    if (offersReplay(row)) {
        // Only a sign that the row can be reprinted; the click is handled by the row as a whole.
        auto* replay = new IconLabel(MaterialIcon::replay, 22, kPrintLogsRedAccent, frame);
        replay->setObjectName(QStringLiteral("print-logs-row-replay"));
        h->addWidget(replay, 0, Qt::AlignVCenter);
    }
    return frame;
}

// Brings the widgets in line with the filters and the pager. It may be called at any time after
// construction: it either extends the list on show or builds a new one.
void PrintLogsScreen::render()
{
    // m_success is an optional bool, so this tests for no filter, not for false. Comparing an
    // empty optional with true or false gives false, so exactly one chip is checked.
    m_all->setChecked(!m_success);
    m_ok->setChecked(m_success == true);
    m_failed->setChecked(m_success == false);
    if (m_start && m_end) {
        m_rangeLabel->setText(m_start->toString(QStringLiteral("dd/MM")) + u'-' + m_end->toString(QStringLiteral("dd/MM")));
        m_rangeLabel->show();
    } else {
        m_rangeLabel->hide();
    }

    // Rows that arrived for the list already shown are appended, so the list keeps its scroll position.
    const bool extends = m_body && m_shownGeneration == m_pager.generation() && m_pager.rows().size() >= m_shownCount;
    if (!extends) {
        auto* body = new QWidget();
        body->setObjectName(QStringLiteral("print-logs-body"));
        body->setStyleSheet(QStringLiteral("#print-logs-body { background: white; } #print-logs-row { border-bottom: 1px solid %1; }")
                                .arg(theme::border.name()));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The rows have a layout of their own above the progress entry and the empty text, so
        // appended rows land before both.
        m_rowsLayout = new QVBoxLayout();
        m_rowsLayout->setSpacing(0);
        column->addLayout(m_rowsLayout);
        m_progress = new QWidget(body);
        m_progress->setObjectName(QStringLiteral("print-logs-progress"));
        auto* p = new QHBoxLayout(m_progress);
        p->setContentsMargins(16, 16, 16, 16);
        p->addWidget(new ProgressRing(28, 3, theme::primary, m_progress), 0, Qt::AlignCenter);
        column->addWidget(m_progress);
        m_empty = printLogsLabel(m_l10n.uiNenhumLog(), body);
        m_empty->setObjectName(QStringLiteral("print-logs-empty"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setMinimumHeight(240);
        column->addWidget(m_empty);
        column->addStretch(1);
        m_body = body;
        // Starting from zero makes the loop below fill the new body with all rows. The pointers
        // and counts are set before setWidget(), which can change the scroll range and so reach
        // render() again through maybeFetchOnScroll().
        m_shownCount = 0;
        m_shownGeneration = m_pager.generation();
        m_scroll->setWidget(body); // deletes the old body
    }
    const QList<PrintLogEntry>& rows = m_pager.rows();
    // Adds only the rows not yet on show: with 50 shown and 80 in the pager, indexes 50 to 79.
    for (qsizetype i = m_shownCount; i < rows.size(); ++i)
        m_rowsLayout->addWidget(rowWidget(rows[i], m_body));
    m_shownCount = rows.size();
    // While the first page loads, the list is not called empty. After a failed first load it is,
    // and the progress entry goes away with it.
    const bool empty = rows.isEmpty() && !m_pager.loading();
    m_empty->setVisible(empty);
    // The progress entry stays while more rows may come.
    m_progress->setVisible(!empty && m_pager.hasMore());
}

// Decides whether the row gets the replay icon. Orders kept by the log itself do not need a
// replayer; other failed rows need one that can build the job now.
bool PrintLogsScreen::offersReplay(const PrintLogEntry& row) const
{
    if (row.sucesso)
        return false;
    const auto target = printLogReplayTarget(row.tipo, row.referencia);
    if (target && target->kind == PrintLogReplayTarget::Kind::legacyOrder)
        return true; // whether the log still holds it is known only when asked
    return m_deps.replay && m_deps.replay->canReplay(row);
}

// Reprints a failed row by one of three routes: "mesa" rows only get a notice, "pedido" rows are
// read back from the log's store, and other types go to the replayer. Once a job has run, its
// result is shown and the list is reloaded.
QCoro::Task<> PrintLogsScreen::retry(PrintLogEntry row)
{
    if (row.sucesso)
        co_return;
    QPointer<PrintLogsScreen> self(this);
    if (row.tipo == QLatin1String("mesa")) {
        showSnackbar(this, SnackbarRequest(m_l10n.uiReimpressaoMesaNaoSuportada()));
        co_return;
    }
    if (row.tipo != QLatin1String("pedido")) {
        // Asked again at the click, because rows without the icon are clickable too and the state
        // may have changed since the row was drawn.
        if (!m_deps.replay || !m_deps.replay->canReplay(row))
            co_return; // a row that names no job prints nothing
        // A copy of the pointer keeps the replayer alive if the screen is closed while it prints.
        std::shared_ptr<PrintLogReplayer> replayer = m_deps.replay;
        PrintLogReplayOutcome outcome;
        try {
            auto replaying = replayer->replay(row);
            outcome = co_await std::move(replaying);
        } catch (...) {
            outcome = {false, currentErrorText(std::current_exception())};
        }
        if (!self)
            co_return;
        showSnackbar(this, SnackbarRequest(outcome.message).withTone(outcome.printed ? SnackbarTone::green : SnackbarTone::red));
        restart(); // the reprint's own row then shows
        co_return;
    }
    if (!row.referencia)
        co_return;
    bool ok = false;
    // Order numbers are stored as text: " 42 " gives 42, while "A7" fails to parse and the click
    // has no effect.
    const qint64 id = row.referencia->trimmed().toLongLong(&ok);
    if (!ok)
        co_return;
    try {
        auto lookup = m_deps.log->obterPedidoAsync(id);
        const std::optional<Pedido> pedido = co_await std::move(lookup);
        if (!self)
            co_return;
        if (!pedido) {
            showSnackbar(this, SnackbarRequest(m_l10n.uiPedidoNaoEncontrado()));
            co_return;
        }
        // The service lives in this coroutine's frame, so it outlasts the job it started even when
        // the screen is gone.
        PrintService service(m_deps.printing ? m_deps.printing() : PrintDependencies::forProgram());
        auto job = service.imprimirPedido(*pedido);
        const bool printed = co_await std::move(job);
        if (!self)
            co_return;
        showSnackbar(this, SnackbarRequest(printed ? m_l10n.uiReimpresso() : m_l10n.uiFalhaReimpressao())
                               .withTone(printed ? SnackbarTone::green : SnackbarTone::red));
        restart();
    } catch (...) {
        const QString failure = currentErrorText(std::current_exception());
        // An exception can also arrive after a wait, so the screen is tested here as well.
        if (!self)
            co_return;
        showSnackbar(this, SnackbarRequest(failure).withTone(SnackbarTone::red));
    }
}

// Queries the log afresh with the current filters instead of using the rows loaded so far, so the
// export does not depend on how far the user has scrolled.
QCoro::Task<> PrintLogsScreen::exportRows(bool csv)
{
    QPointer<PrintLogsScreen> self(this);
    try {
        auto task = m_deps.listPage(currentFilter()); // every matching row: no page limit
        const QList<PrintLogEntry> rows = co_await std::move(task);
        if (!self)
            co_return;
        // The same text goes to the clipboard and into the dialog, whose title tells that it was
        // copied.
        const QString text = csv ? printLogsCsv(rows) : printLogsText(rows);
        m_deps.share->copyText(text);
        showExportDialog(this, csv ? m_l10n.uiCSVCopiado() : m_l10n.uiTextoCopiado(), text, m_l10n.close());
    } catch (...) {
        const QString failure = currentErrorText(std::current_exception());
        if (!self)
            co_return;
        showSnackbar(this, SnackbarRequest(failure).withTone(SnackbarTone::red));
    }
}

QCoro::Task<> PrintLogsScreen::pickRange()
{
    QPointer<PrintLogsScreen> self(this);
    auto task = m_deps.pickRange(this, range());
    const std::optional<PrintLogRange> picked = co_await std::move(task);
    // Cancelling leaves the former range and the list as they were.
    if (!self || !picked)
        co_return;
    // Both days are set together, as clearRange() resets them together, so the label and the query
    // agree.
    m_start = picked->first;
    m_end = picked->second;
    restart();
}

// Drops the days only; the outcome chip stays as chosen.
void PrintLogsScreen::clearRange()
{
    m_start.reset();
    m_end.reset();
    restart();
}

// Deletes the log after a confirmation; declining changes nothing. The filters are kept, and the
// reload then shows what the log holds.
QCoro::Task<> PrintLogsScreen::clearLogs()
{
    QPointer<PrintLogsScreen> self(this);
    auto ask = askToConfirm(this, m_l10n.uiLimparLogs(), m_l10n.uiDesejaRemoverTodosLogsImpressao(), m_l10n.cancel(),
                            m_l10n.uiLimpar());
    const bool confirmed = co_await std::move(ask);
    if (!self || !confirmed)
        co_return;
    try {
        auto clearing = m_deps.log->limparLogsAsync(); // every row, whatever the filters
        co_await std::move(clearing);
        if (!self)
            co_return;
        showSnackbar(this, SnackbarRequest(m_l10n.uiLogsLimpos()));
        restart();
    } catch (...) {
        const QString failure = currentErrorText(std::current_exception());
        if (!self)
            co_return;
        showSnackbar(this, SnackbarRequest(failure).withTone(SnackbarTone::red));
    }
}

} // namespace mesavo::ui
