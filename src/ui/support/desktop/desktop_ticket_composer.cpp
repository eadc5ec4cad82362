/*
 * Builds two modal dialogs, one that opens a ticket and one that asks for a reopening, on a shared
 * base that guards typed text. Escape, the window's close button and Cancel all lead to
 * requestClose(), which refuses while sending and asks first when there is a draft. A successful
 * send() skips that question and calls finish() itself. Both sends run as detached coroutines that
 * may outlive their dialog, so they test a QPointer to it after waiting. The open functions at the
 * end show a dialog and wait for it to finish.
 */
#include "support/desktop/desktop_ticket_composer.h"

#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "l10n/app_localizations.h"
#include "support/desktop/desktop_support_controller.h"
#include "support/tickets/support_look.h"
#include "support/views/support_ticket_views.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace composer_detail {

using support_look::kError;
using support_look::kInk;
using support_look::kMuted;

QLabel* composerFieldLabel(const QString& text, QWidget* parent)
{
    return support_look::label(text, 13, 700, kInk, parent);
}

QLabel* composerErrorLabel(const QString& name, QWidget* parent)
{
    auto* label = support_look::label(QString(), 12, 600, kError, parent);
    label->setObjectName(name);
    // Starts hidden so that an empty error takes no room; composerShow() reveals it once there is
    // a text.
    label->hide();
    return label;
}

QLabel* composerCounter(const QString& name, QWidget* parent)
{
    auto* label = support_look::label(QString(), 11, 500, kMuted, parent, false);
    label->setObjectName(name);
    // While the error label beside it is hidden the counter can get the whole row, and the
    // alignment still keeps the number at the right edge.
    label->setAlignment(Qt::AlignRight);
    return label;
}

void composerShow(QLabel* label, const QString& text)
{
    // One call both sets and clears a message: an empty text hides the label, which is how an
    // earlier error goes away on the next attempt.
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// The dialog's frame: a scrolling body of the given width and a row of actions under it.
QVBoxLayout* composerFrame(QDialog* dialog, const QString& title, int width, QHBoxLayout*& actions)
{
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 22, 24, 18);
    outer->setSpacing(14);
    auto* heading = support_look::label(title, 20, 800, kInk, dialog);
    heading->setObjectName(QStringLiteral("support-dialog-title"));
    outer->addWidget(heading);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selector names QScrollArea so that the style does not cascade to the fields inside; the
    // body below uses its object name for the same reason.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("support-dialog-body"));
    body->setStyleSheet(QStringLiteral("#support-dialog-body { background: transparent; }"));
    body->setFixedWidth(width);
    scroll->setWidget(body);
    // The horizontal bar is off, so a body wider than its viewport would be cut with no way to
    // reach the rest. A body of 580 asks for 584, and the 24 px margins on both sides make 632,
    // within the composer's initial 640.
    scroll->setMinimumWidth(width + 4);
    outer->addWidget(scroll, 1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    actions = new QHBoxLayout();
    actions->setSpacing(10);
    // The stretch goes in before any button, so the buttons that callers add later gather at the
    // right.
    actions->addStretch(1);
    outer->addLayout(actions);
    // The column is the body's layout, so callers get the body back with parentWidget() and use it
    // as the parent of their fields.
    return column;
}

QString composerCount(int length, int limit)
{
    // A length of 12 with a limit of 100 gives "12/100".
    return QStringLiteral("%1/%2").arg(length).arg(limit);
}

} // namespace composer_detail

using namespace composer_detail;

void limitPlainText(QPlainTextEdit* edit, int limit)
{
    // QPlainTextEdit has no maximum length of its own, so the limit is applied after each change.
    // Setting the cut text emits textChanged again, and that inner call returns at the size check,
    // which ends the recursion.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit)
            return;
        // Cut what went past the limit, keeping the cursor where it was when it can stay.
        QTextCursor cursor = edit->textCursor();
        // Taken before setPlainText(), which moves the cursor to the start. With a limit of 10 and
        // 12 characters, a cursor at 12 comes back at 10 and one at 4 stays at 4. The cut is made
        // at the end of the text, even when the new characters went in the middle.
        const int position = std::min(cursor.position(), limit);
        edit->setPlainText(text.left(limit));
        cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    });
}

SupportDraftDialog::SupportDraftDialog(const AppLocalizations& l10n, QString discardQuestion, const char* closeLog, QWidget* parent)
    : RoundedDialog(Frame{}, parent), m_l10n(l10n), m_discardQuestion(std::move(discardQuestion)), m_closeLog(closeLog)
{
    setModal(true);
}

QCoro::Task<> SupportDraftDialog::requestClose()
{
    // A request during a send is dropped, as is a second one while the discard question is still
    // open, so that two questions never stack up.
    if (m_sending || m_asking)
        co_return;
    QPointer<SupportDraftDialog> self(this);
    if (hasDraft()) {
        m_asking = true;
        auto ask = askToConfirm(this, m_discardQuestion, QString(), m_l10n.supportKeepEditing(), m_l10n.supportDiscard());
        const bool discard = co_await std::move(ask);
        // The dialog may have been destroyed while the question was open, so no member may be
        // touched before this test.
        if (!self)
            co_return;
        m_asking = false;
        if (!discard)
            co_return;
    }
    finish(QDialog::Rejected);
}

void SupportDraftDialog::finish(int result)
{
    // Raised before done(), so that a reject() or close event arriving on the way out passes to
    // the base class instead of asking about the draft again.
    m_closing = true;
    done(result);
}

void SupportDraftDialog::closeOnRequest()
{
    // Reject, the close event and the button click cannot await, so the coroutine runs detached.
    startDetached(requestClose(), m_closeLog);
}

void SupportDraftDialog::reject()
{
    // QDialog calls reject() for Escape. Unless finish() has already begun the closing, it becomes
    // a request that the user may still turn down.
    if (m_closing) {
        RoundedDialog::reject();
        return;
    }
    closeOnRequest();
}

void SupportDraftDialog::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        RoundedDialog::closeEvent(event);
        return;
    }
    // The answer comes later, from a coroutine, so the window has to stay open for now;
    // requestClose() closes it through finish() if the user agrees.
    event->ignore();
    closeOnRequest();
}

DesktopTicketComposer::DesktopTicketComposer(const AppLocalizations& l10n, support::DesktopSupportController& controller,
                                             settings::AppVersionLoader versionLoader, QWidget* parent)
    : SupportDraftDialog(l10n, l10n.supportDiscardTicketQuestion(), "[SUPORTE] Fechar o ticket:", parent), m_controller(&controller),
      m_versionLoader(versionLoader ? std::move(versionLoader) : settings::buildVersionLoader())
{
    setObjectName(QStringLiteral("desktop-ticket-composer"));
    setWindowTitle(m_l10n.uiNovoTicket());
    QHBoxLayout* actions = nullptr;
    auto* column = composerFrame(this, m_l10n.uiNovoTicket(), 580, actions);
    QWidget* body = column->parentWidget();

    column->addWidget(composerFieldLabel(m_l10n.supportSubjectLabel(), body));
    m_subject = new QLineEdit(body);
    m_subject->setObjectName(QStringLiteral("composer-subject"));
    // The line edit enforces its own maximum, so unlike the message it needs no limitPlainText().
    m_subject->setMaxLength(kSubjectLimit);
    m_subject->setMinimumHeight(40);
    column->addWidget(m_subject);
    auto* subjectLine = new QHBoxLayout();
    m_subjectError = composerErrorLabel(QStringLiteral("composer-subject-error"), body);
    subjectLine->addWidget(m_subjectError, 1);
    m_subjectCounter = composerCounter(QStringLiteral("composer-subject-counter"), body);
    subjectLine->addWidget(m_subjectCounter);
    column->addLayout(subjectLine);
    connect(m_subject, &QLineEdit::textChanged, this,
            [this] { m_subjectCounter->setText(composerCount(int(m_subject->text().size()), kSubjectLimit)); });

    auto* choices = new QHBoxLayout();
    choices->setSpacing(12);
    const auto addChoice = [&](const QString& title, const QString& name, const QList<support::SupportOption>& options,
                               const QString& initial) {
        auto* box = new QVBoxLayout();
        box->setSpacing(6);
        box->addWidget(composerFieldLabel(title, body));
        auto* combo = new QComboBox(body);
        combo->setObjectName(name);
        combo->setMinimumHeight(40);
        // The translated text is what the user sees, while the key goes in as item data and is
        // what send() passes on.
        for (const auto& option : options)
            combo->addItem(option.second, option.first);
        // The initial key has to be among the options: findData() gives -1 for an unknown one,
        // which leaves the box with no selection and its current data empty.
        combo->setCurrentIndex(combo->findData(initial));
        box->addWidget(combo);
        choices->addLayout(box, 1);
        return combo;
    };
    m_category = addChoice(m_l10n.supportCategoryLabel(), QStringLiteral("composer-category"), support::desktopComposerCategories(m_l10n),
                           QStringLiteral("duvida"));
    m_priority = addChoice(m_l10n.supportPriorityLabel(), QStringLiteral("composer-priority"), support::desktopComposerPriorities(m_l10n),
                           QStringLiteral("normal"));
    column->addLayout(choices);

    column->addSpacing(4);
    column->addWidget(composerFieldLabel(m_l10n.supportComposerMessageLabel(), body));
    m_message = new QPlainTextEdit(body);
    m_message->setObjectName(QStringLiteral("composer-message"));
    // Heights follow the font, so the box shows about five to ten lines at any text size. With a
    // line spacing of 18 it runs from 106 to 196 px, and longer messages scroll.
    const int line = m_message->fontMetrics().lineSpacing();
    m_message->setMinimumHeight(5 * line + 16);
    m_message->setMaximumHeight(10 * line + 16);
    // Connected before the counter below. Qt runs slots in connection order, so by the time the
    // counter reads the text it is already cut and never shows more than the limit.
    limitPlainText(m_message, kMessageLimit);
    column->addWidget(m_message);
    auto* messageLine = new QHBoxLayout();
    m_messageError = composerErrorLabel(QStringLiteral("composer-message-error"), body);
    messageLine->addWidget(m_messageError, 1);
    m_messageCounter = composerCounter(QStringLiteral("composer-message-counter"), body);
    messageLine->addWidget(m_messageCounter);
    column->addLayout(messageLine);
    connect(m_message, &QPlainTextEdit::textChanged, this,
            [this] { m_messageCounter->setText(composerCount(int(m_message->toPlainText().size()), kMessageLimit)); });

    m_error = composerErrorLabel(QStringLiteral("composer-error"), body);
    column->addWidget(m_error);
    column->addStretch(1);

    m_cancel = new QPushButton(m_l10n.cancel(), this);
    m_cancel->setObjectName(QStringLiteral("composer-cancel"));
    m_cancel->setProperty(variant::property, variant::text);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the subject field
    // would then click one of them.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &DesktopTicketComposer::closeOnRequest);
    actions->addWidget(m_cancel);
    m_submit = new QPushButton(m_l10n.supportComposerSubmit(), this);
    m_submit->setObjectName(QStringLiteral("composer-submit"));
    m_submit->setProperty(variant::property, variant::filled);
    m_submit->setAutoDefault(false);
    m_submit->setMinimumWidth(140);
    connect(m_submit, &QPushButton::clicked, this, [this] { startDetached(send(), "[SUPORTE] Abrir ticket:"); });
    actions->addWidget(m_submit);

    // The counters are only updated by textChanged, which has not fired for the empty fields, so
    // their first value is set by hand.
    m_subjectCounter->setText(composerCount(0, kSubjectLimit));
    m_messageCounter->setText(composerCount(0, kMessageLimit));
    resize(640, 600);
}

QString DesktopTicketComposer::failureLine(const AppLocalizations& l10n)
{
    return l10n.supportComposerFailed();
}

bool DesktopTicketComposer::hasDraft() const
{
    // Untrimmed on purpose of the comparison: spaces alone count as a draft here, although send()
    // does not accept them. A changed category or priority alone does not count, so closing then
    // asks nothing.
    return !m_subject->text().isEmpty() || !m_message->toPlainText().isEmpty();
}

void DesktopTicketComposer::setSending(bool sending)
{
    markSending(sending);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_subject, m_category, m_priority, m_message, m_cancel, m_submit})
        widget->setEnabled(!sending);
    m_submit->setText(sending ? m_l10n.supportSending() : m_l10n.supportComposerSubmit());
}

void DesktopTicketComposer::showError(const std::optional<QString>& error)
{
    composerShow(m_error, error.value_or(QString()));
}

QCoro::Task<> DesktopTicketComposer::send()
{
    if (sending())
        co_return;
    // Both fields are checked before returning, so two missing texts show two errors at once, and
    // a field that is now filled loses its old error. Trimming serves only this test; the text is
    // sent as typed.
    const bool subjectOk = !m_subject->text().trimmed().isEmpty();
    const bool messageOk = !m_message->toPlainText().trimmed().isEmpty();
    composerShow(m_subjectError, subjectOk ? QString() : m_l10n.supportComposerSubjectMissing());
    composerShow(m_messageError, messageOk ? QString() : m_l10n.supportComposerMessageMissing());
    if (!subjectOk || !messageOk)
        co_return;
    // Locks the fields before the first wait. They are read again only after the version has
    // loaded, so this is what keeps the sent text the same as the text just checked.
    setSending(true);
    showError(std::nullopt);
    QPointer<DesktopTicketComposer> self(this);
    std::optional<QString> created;
    try {
        // Thrown to the catch below, so a missing identity or profile ends like a failed request:
        // the fields unlock and the failure line appears.
        if (!m_controller || !m_controller->identity() || !m_controller->profile())
            throw std::runtime_error("no support identity or company profile");
        // Copies, because the controller's own values may change or go away during the waits that
        // follow.
        const support::SupportIdentity identity = *m_controller->identity();
        const support::CompanyProfile profile = *m_controller->profile();
        auto readVersion = m_versionLoader();
        const auto version = co_await std::move(readVersion);
        // Tested before m_controller, which is itself a member of the dialog.
        if (!self)
            co_return;
        // The account may have changed while the version loaded. If the uid was "a" before the
        // wait and is "b" now, no ticket is created.
        if (!m_controller || !m_controller->identity() || m_controller->identity()->uid != identity.uid)
            throw std::runtime_error("the company account changed");
        // An unreadable version does not stop the ticket; it goes out with the unknown-version
        // constant and build "0".
        const QString appVersion = version ? support::desktopComposerAppVersion(version->version, version->buildNumber)
                                           : support::desktopComposerAppVersion(QString::fromLatin1(support::kUnknownSupportVersion),
                                                                                QStringLiteral("0"));
        const auto repository = m_controller->repository();
        auto create = repository.createTicket(appVersion, m_category->currentData().toString(), m_message->toPlainText(),
                                              identity.email, m_priority->currentData().toString(), profile.storeName,
                                              m_subject->text(), identity.uid);
        created = co_await std::move(create);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SUPORTE] Ticket não aberto:" << error.what();
    }
    // Placed after the catch so that it covers both outcomes, a finished request and an exception.
    if (!self)
        co_return;
    setSending(false);
    if (created) {
        // Stored before finish(), because openDesktopTicketComposer() reads it once the dialog has
        // finished.
        m_createdId = created;
        finish(QDialog::Accepted);
        co_return;
    }
    // The dialog stays open with everything typed still in place, ready for another attempt.
    showError(failureLine(m_l10n));
}

DesktopReopenDialog::DesktopReopenDialog(const AppLocalizations& l10n, Submit onSubmit, QWidget* parent)
    : SupportDraftDialog(l10n, l10n.supportDiscardReopenQuestion(), "[SUPORTE] Fechar a reabertura:", parent),
      m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("desktop-reopen-dialog"));
    setWindowTitle(m_l10n.supportReopenTitle());
    QHBoxLayout* actions = nullptr;
    auto* column = composerFrame(this, m_l10n.supportReopenTitle(), 520, actions);
    QWidget* body = column->parentWidget();
    column->addWidget(support_look::label(m_l10n.supportReopenHint(),
                                          14, 500, kInk, body));
    column->addSpacing(4);
    column->addWidget(composerFieldLabel(m_l10n.supportReopenReasonLabel(), body));
    m_reason = new QPlainTextEdit(body);
    m_reason->setObjectName(QStringLiteral("reopen-reason"));
    const int line = m_reason->fontMetrics().lineSpacing();
    m_reason->setMinimumHeight(3 * line + 16);
    m_reason->setMaximumHeight(6 * line + 16);
    // As in the composer, the limit is connected before the counter so that the counter sees the
    // cut text.
    limitPlainText(m_reason, kReasonLimit);
    column->addWidget(m_reason);
    m_counter = composerCounter(QStringLiteral("reopen-counter"), body);
    m_counter->setText(composerCount(0, kReasonLimit));
    column->addWidget(m_counter);
    connect(m_reason, &QPlainTextEdit::textChanged, this,
            [this] { m_counter->setText(composerCount(int(m_reason->toPlainText().size()), kReasonLimit)); });
    m_error = composerErrorLabel(QStringLiteral("reopen-error"), body);
    column->addWidget(m_error);
    column->addStretch(1);

    m_cancel = new QPushButton(m_l10n.cancel(), this);
    m_cancel->setObjectName(QStringLiteral("reopen-cancel"));
    m_cancel->setProperty(variant::property, variant::text);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &DesktopReopenDialog::closeOnRequest);
    actions->addWidget(m_cancel);
    m_submit = new QPushButton(m_l10n.supportReopenTitle(), this);
    m_submit->setObjectName(QStringLiteral("reopen-submit"));
    m_submit->setProperty(variant::property, variant::filled);
    m_submit->setAutoDefault(false);
    connect(m_submit, &QPushButton::clicked, this, [this] { startDetached(send(), "[SUPORTE] Reabertura:"); });
    actions->addWidget(m_submit);
    resize(580, 400);
}

QString DesktopReopenDialog::failureLine(const AppLocalizations& l10n)
{
    return l10n.supportReopenFailed();
}

bool DesktopReopenDialog::hasDraft() const
{
    return !m_reason->toPlainText().isEmpty();
}

void DesktopReopenDialog::setSending(bool sending)
{
    markSending(sending);
    m_reason->setEnabled(!sending);
    m_cancel->setEnabled(!sending);
    m_submit->setEnabled(!sending);
    m_submit->setText(sending ? m_l10n.supportSending() : m_l10n.supportReopenTitle());
}

QCoro::Task<> DesktopReopenDialog::send()
{
    // Here the trimmed reason is also what gets sent. A blank one returns without a message, and
    // the local copy lives in the coroutine frame until the submit has ended.
    const QString reason = m_reason->toPlainText().trimmed();
    if (sending() || reason.isEmpty())
        co_return;
    setSending(true);
    composerShow(m_error, QString());
    QPointer<DesktopReopenDialog> self(this);
    bool sent = false;
    try {
        auto submit = m_onSubmit(reason);
        co_await std::move(submit);
        // Reached only when the submit ended without throwing; the callback returns nothing else
        // to judge success by.
        sent = true;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SUPORTE] Reabertura não pedida:" << error.what();
    }
    if (!self)
        co_return;
    setSending(false);
    if (sent) {
        finish(QDialog::Accepted);
        co_return;
    }
    // The reason is kept and the buttons work again, so the user can retry or cancel.
    composerShow(m_error, failureLine(m_l10n));
}

QCoro::Task<std::optional<QString>> openDesktopTicketComposer(QWidget* parent, const AppLocalizations& l10n,
                                                              support::DesktopSupportController& controller,
                                                              settings::AppVersionLoader versionLoader)
{
    QPointer<DesktopTicketComposer> dialog = new DesktopTicketComposer(l10n, controller, std::move(versionLoader), parent);
    // The dialog deletes itself after closing, and its parent may delete it sooner, so it is held
    // through a QPointer rather than a plain pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished finished{dialog.data()};
    co_await finished;
    // If the dialog is gone its id went with it. Nullopt therefore covers a cancelled dialog,
    // where createdId() was never set, as well as a destroyed one.
    if (!dialog)
        co_return std::nullopt;
    std::optional<QString> id = dialog->createdId();
    co_return id;
}

QCoro::Task<void> openDesktopReopenDialog(QWidget* parent, const AppLocalizations& l10n, DesktopReopenDialog::Submit onSubmit)
{
    QPointer<DesktopReopenDialog> dialog = new DesktopReopenDialog(l10n, std::move(onSubmit), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished finished{dialog.data()};
    // Nothing is read from the dialog afterwards, since the reason has already gone out through
    // onSubmit; a caller cannot tell a sent reopening from a cancelled one here.
    co_await finished;
}

} // namespace mesavo::ui
