/*
 * Lets a shop set up its online orders: receiving, delivery prices, opening hours with dated
 * exceptions, and a temporary closure. The page binds to the runtime's receiver in the background
 * and listens to it; a change of settings refills the form and rebuilds the page, while a change
 * of busy state or status just updates the widgets in place. The cards edit one shared form, and
 * the save tasks check it before they hand its values to the receiver. Those tasks run detached
 * and may outlive the page, so after a wait they test a guarded pointer before touching members.
 */
#include "online/online_orders_screen.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/rounded_dialog.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "online/online_orders_cards.h"
#include "online/online_orders_runtime.h"
#include "online/online_page_parts.h"
#include "settings/store_profile.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

using Json = nlohmann::ordered_json;

// The kind goes in as a dynamic property that the style sheet can select on, and the name lets a
// button be found from outside.
QPushButton* ordersButton(const QString& text, const char* kind, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty(variant::property, kind);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    return button;
}

// What the closure dialog hands back. An empty minutes means the custom field did not hold a
// number, so the caller must check before it reads the value.
struct OrdersClosureAnswer {
    QString reason;
    std::optional<int> minutes;
};

// "Fechar Cardápio agora": the reason for the customers and how long.
class OnlineClosureDialog : public RoundedDialog {
public:
    // Builds the form and leaves all checking to closeNow, so the confirm button accepts even with
    // an empty reason or duration.
    OnlineClosureDialog(const AppLocalizations& l10n, QWidget* parent) : RoundedDialog(Frame{14}, parent)
    {
        setObjectName(QStringLiteral("online-closure-dialog"));
        setModal(true);
        setFixedWidth(440);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 22, 24, 18);
        column->setSpacing(10);
        auto* title = new QLabel(l10n.onlineClosureDialogTitle(), this);
        title->setProperty(textRole::property, textRole::title);
        column->addWidget(title);
        column->addWidget(new QLabel(l10n.onlineClosureReasonLabel(), this));
        reason = new QLineEdit(this);
        reason->setObjectName(QStringLiteral("online-closure-reason"));
        reason->setMaxLength(160);
        column->addWidget(reason);
        auto* counter = new QLabel(QStringLiteral("0/160"), this);
        counter->setAlignment(Qt::AlignRight);
        counter->setProperty(textRole::property, textRole::caption);
        column->addWidget(counter);
        // The size counts UTF-16 units, as the length limit of the field does, so the counter and
        // the limit agree: an emoji outside the basic plane takes two of the 160.
        connect(reason, &QLineEdit::textChanged, counter, [counter](const QString& text) { counter->setText(QStringLiteral("%1/160").arg(text.size())); });
        column->addWidget(new QLabel(l10n.onlineClosureDurationLabel(), this));
        duration = new QComboBox(this);
        duration->setObjectName(QStringLiteral("online-closure-duration"));
        // Each entry carries its minutes as item data; the custom entry carries the marker
        // kOnlineCustomClosure instead, which answer() must not return as a duration.
        for (int minutes : online::onlineClosureDurations())
            duration->addItem(minutes == online::kOnlineCustomClosure ? l10n.onlineClosureCustom() : l10n.onlineClosureMinutes(minutes),
                              minutes);
        // Starts on 30 minutes, found by value and not by position. If the list had no 30,
        // findData would give -1 and nothing would be selected.
        duration->setCurrentIndex(duration->findData(30));
        column->addWidget(duration);
        customLabel = new QLabel(l10n.onlineClosureCustomLabel(), this);
        custom = new QLineEdit(this);
        custom->setObjectName(QStringLiteral("online-closure-custom"));
        // Accepts digits or nothing, so a sign or a letter cannot be typed. An empty or too large
        // number still gets through and is caught in answer().
        custom->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), custom));
        column->addWidget(customLabel);
        column->addWidget(custom);
        const auto follow = [this] {
            const bool own = duration->currentData().toInt() == online::kOnlineCustomClosure;
            customLabel->setVisible(own);
            custom->setVisible(own);
        };
        // Run once by hand, because the index was set before the signal was connected and the
        // custom field would otherwise stay visible beside a preset duration.
        follow();
        connect(duration, &QComboBox::currentIndexChanged, this, follow);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        auto* cancel = ordersButton(l10n.cancel(), variant::text, QStringLiteral("online-closure-cancel"), this);
        auto* close = ordersButton(l10n.onlineClosureConfirm(), variant::filled, QStringLiteral("online-closure-confirm"), this);
        buttons->addWidget(cancel);
        buttons->addWidget(close);
        column->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
    }

    // Reads the fields as they stand at the moment of the call. A preset of 30 gives minutes 30,
    // and the custom entry with "45" gives 45. The reason is passed on untrimmed.
    OrdersClosureAnswer answer() const
    {
        OrdersClosureAnswer a{reason->text(), std::nullopt};
        const int chosen = duration->currentData().toInt();
        if (chosen != online::kOnlineCustomClosure) {
            a.minutes = chosen;
        } else {
            bool ok = false;
            const int read = custom->text().trimmed().toInt(&ok);
            // An empty field, or a number beyond the range of int such as 99999999999, makes toInt
            // report failure, and minutes stays empty instead of becoming 0.
            if (ok)
                a.minutes = read;
        }
        return a;
    }

    QLineEdit* reason;
    QComboBox* duration;
    QLabel* customLabel;
    QLineEdit* custom;
};

// A date from today to the last day the exceptions reach.
class OnlineDateDialog : public RoundedDialog {
public:
    // The caller passes today in, so the range and the selected day come from one reading of the
    // clock. The calendar itself enforces the range, and the result is read from calendar after
    // the dialog is accepted.
    OnlineDateDialog(const AppLocalizations& l10n, const QDate& today, QWidget* parent) : RoundedDialog(Frame{14}, parent)
    {
        setObjectName(QStringLiteral("online-date-dialog"));
        setModal(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(18, 18, 18, 14);
        calendar = new QCalendarWidget(this);
        calendar->setObjectName(QStringLiteral("online-date-calendar"));
        setCalendarArrows(calendar);
        // Day and month names in the interface language, not the machine's.
        calendar->setLocale(QLocale(l10n.localeName()));
        calendar->setMinimumDate(today);
        calendar->setMaximumDate(online::OnlineOrdersSettingsForm::lastExceptionDate(today));
        calendar->setSelectedDate(today);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        column->addWidget(calendar);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        auto* cancel = ordersButton(l10n.cancel(), variant::text, QStringLiteral("online-date-cancel"), this);
        auto* pick = ordersButton(l10n.onlineDateConfirm(), variant::filled, QStringLiteral("online-date-confirm"), this);
        buttons->addWidget(cancel);
        buttons->addWidget(pick);
        column->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(pick, &QPushButton::clicked, this, &QDialog::accept);
        // A double click or Enter on a day accepts at once, the same as the confirm button.
        connect(calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    }
    QCalendarWidget* calendar;
};

// Asks what a chosen date should be: closed, or with hours of its own. The two radio buttons share
// a parent, so Qt makes them exclusive and reading custom alone tells the answer.
class OnlineExceptionDialog : public RoundedDialog {
public:
    OnlineExceptionDialog(const AppLocalizations& l10n, const QDate& date, QWidget* parent) : RoundedDialog(Frame{14}, parent)
    {
        setObjectName(QStringLiteral("online-exception-dialog"));
        setModal(true);
        setFixedWidth(400);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 22, 24, 18);
        column->setSpacing(10);
        auto* title = new QLabel(l10n.onlineExceptionTitle(), this);
        title->setProperty(textRole::property, textRole::title);
        column->addWidget(title);
        column->addWidget(new QLabel(online::OnlineOrdersSettingsForm::exceptionDayText(date), this));
        closed = new QRadioButton(l10n.onlineExceptionClosed(), this);
        closed->setObjectName(QStringLiteral("online-exception-closed"));
        // Confirming without touching anything therefore adds a closed day.
        closed->setChecked(true);
        custom = new QRadioButton(l10n.onlineExceptionCustom(), this);
        custom->setObjectName(QStringLiteral("online-exception-custom"));
        column->addWidget(closed);
        column->addWidget(custom);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        auto* cancel = ordersButton(l10n.cancel(), variant::text, QStringLiteral("online-exception-cancel"), this);
        auto* add = ordersButton(l10n.add(), variant::filled, QStringLiteral("online-exception-confirm"), this);
        buttons->addWidget(cancel);
        buttons->addWidget(add);
        column->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(add, &QPushButton::clicked, this, &QDialog::accept);
    }
    QRadioButton* closed;
    QRadioButton* custom;
};

} // namespace

// The first rebuild gives the page a body before the binding starts. The binding may wait on the
// runtime, and it rebuilds the page again when it ends.
OnlineOrdersScreen::OnlineOrdersScreen(AppState& state, PreferenceStore& store, QWidget* parent)
    : QWidget(parent), m_state(state), m_store(store), m_l10n(state.localization())
{
    setObjectName(QStringLiteral("online-orders-screen"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    startDetached(bindService(), "[OnlineOrders] bind");
    loadProfileAddress();
}

OnlineOrdersScreen::~OnlineOrdersScreen()
{
    *m_alive = false;
    // The listener is taken off only while the runtime still holds this receiver. If it has
    // dropped it, service() gives null and the old pointer is not touched.
    if (online::OnlineOrdersService* s = service(); s && m_listener)
        s->removeListener(m_listener);
}

// The one way to reach the receiver. It gives null before the binding is done and after the
// runtime has let the receiver go, and it compares m_service as a pointer without reading through
// it. Ask again after each wait instead of keeping the result.
online::OnlineOrdersService* OnlineOrdersScreen::service() const
{
    // The runtime drops its receiver when the device is unlinked: never reach one it no longer holds.
    if (!m_service || !m_runtime || m_runtime->receiver() != m_service)
        return nullptr;
    return m_service;
}

// With no receiver nothing can be running, so the page counts as idle.
bool OnlineOrdersScreen::busy() const
{
    const online::OnlineOrdersService* s = service();
    return s && s->busy();
}

// Waits for the runtime to start, then takes its receiver and registers the listener. Failures are
// logged here and do not leave the task. If no receiver comes out of it, the page goes from the
// loading bar to the link hint.
QCoro::Task<> OnlineOrdersScreen::bindService()
{
    QPointer<OnlineOrdersScreen> self(this);
    try {
        online::OnlineOrdersRuntime* runtime = online::onlineRuntimeOf(m_state);
        if (runtime) {
            auto starting = runtime->initialize();
            co_await std::move(starting);
            // The page may have been closed while the runtime was starting; from here on members
            // are used, so this test has to come first.
            if (!self)
                co_return;
            m_runtime = runtime;
            m_service = runtime->receiver();
            if (m_service) {
                // The listener holds a guarded pointer and not this, so a call that arrives after
                // the page is gone does nothing.
                m_listener = m_service->addListener([self] {
                    if (self)
                        self->serviceChanged();
                });
            }
            // Forced, so the first notice builds the cards even if the signature equals the stored
            // one. Without a receiver it returns early, and the end of this method clears the
            // loading state.
            serviceChanged(true);
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "[OnlineOrders] binding failed:" << error.what();
    } catch (...) {
        qWarning().noquote() << "[OnlineOrders] binding failed";
    }
    // Reached after a failure too, when the page may already be gone, so self is tested before
    // m_service is read.
    if (self && !m_service) {
        m_loading = false;
        rebuild();
    }
}

// Decides how much of the page to renew. If the receiver merely turns busy, the watched settings
// text is the same but the signature differs: the form is not loaded and applyBusy runs. If a
// setting changed, the form is loaded and the page rebuilt.
void OnlineOrdersScreen::serviceChanged(bool force)
{
    online::OnlineOrdersService* s = service();
    if (!s)
        return;
    const QString watched = online::OnlineOrdersSettingsForm::watchedSettingsText(s->settings());
    const QString signature = online::OnlineOrdersSettingsForm::signature(watched, s->busy(), s->status());
    // A notice that changes nothing shown here ends at once, which spares the fields a needless
    // rebuild.
    if (!force && m_lastSignature == signature)
        return;
    const bool settingsChanged = m_lastSettings != watched;
    // The form loads only when the watched settings differ, so a busy or status notice cannot
    // overwrite unsaved edits. The result tells whether the form still wants the address from the
    // store profile.
    const bool wantsAddress = settingsChanged && m_form.load(s->settings());
    // Kept before the flag is cleared below; the first notice after loading must rebuild, since no
    // cards exist yet to update.
    const bool wasLoading = m_loading;
    m_lastSignature = signature;
    if (settingsChanged)
        m_lastSettings = watched;
    m_loading = false;
    // Only the busy state or the status moved: the fields stay where the user is typing.
    if (wasLoading || settingsChanged || force)
        rebuild();
    else
        applyBusy();
    // Comes after the rebuild because it may rebuild once more, if the form takes the address.
    if (wantsAddress)
        loadProfileAddress();
}

// A store without a saved address counts as an empty one. The form decides whether it takes the
// text, and the page is rebuilt only when it does.
void OnlineOrdersScreen::loadProfileAddress()
{
    const QString address = m_store.getString(QString::fromLatin1(settings::kStoreAddressKey)).value_or(QString());
    if (m_form.takeProfileAddress(address))
        rebuild();
}

// Brings the existing widgets in line with the receiver without replacing them, so text and focus
// stay. The null tests let it run for the loading and link hint bodies too, which have no status
// line or progress bar.
void OnlineOrdersScreen::applyBusy()
{
    const bool working = busy();
    for (const QPointer<QWidget>& control : m_busyControls)
        if (control)
            control->setEnabled(!working);
    if (m_delivery)
        m_delivery->setBusy(working);
    if (m_hours)
        m_hours->setBusy(working);
    if (m_progress)
        m_progress->setVisible(working);
    if (m_status)
        m_status->setText(service() ? service()->status() : QString());
}

// Replaces the whole body with one of three: the loading bar, the link hint when there is no
// receiver, or the cards. Field texts survive only as far as they are in m_form, since the new
// cards are made from it.
void OnlineOrdersScreen::rebuild()
{
    ++m_builds;
    // The old body is hidden at once but deleted later, because this method can be reached from a
    // signal of a widget inside it, and deleting the sender at that point would crash.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // These point into the old body. The card builders add their own buttons again below, so the
    // list has to be emptied before they run.
    m_busyControls.clear();
    m_status = nullptr;
    m_progress = nullptr;
    QWidget* body = nullptr;
    online::OnlineOrdersService* s = service();
    // Loading is tested before the receiver, because during the binding there is no receiver
    // either and the link hint would show too early.
    if (m_loading) {
        body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        auto* bar = new QProgressBar(body);
        bar->setObjectName(QStringLiteral("online-orders-loading"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(160, 4);
        column->addStretch();
        column->addWidget(bar, 0, Qt::AlignCenter);
        column->addStretch();
    } else if (!s) {
        body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        auto* hint = makeOnlinePlainLabel(m_l10n->onlineSettingsLinkHint(), QStringLiteral("online-orders-link-hint"), body);
        hint->setAlignment(Qt::AlignCenter);
        column->addStretch();
        column->addWidget(hint);
        column->addStretch();
    } else {
        const bool working = s->busy();
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("online-orders-scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* canvas = new QWidget(scroll);
        auto* centre = new QHBoxLayout(canvas);
        centre->setContentsMargins(24, 20, 24, 24);
        auto* column = new QWidget(canvas);
        column->setMaximumWidth(760);
        auto* list = new QVBoxLayout(column);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(16);
        centre->addStretch();
        // The column takes the width first, up to its maximum, and the two stretches share what is
        // left. On a canvas 1000 wide the margins leave 952, the column gets 760 and the stretches
        // the other 192.
        centre->addWidget(column, 100);
        centre->addStretch();

        list->addWidget(makeOnlineInfoNote(m_l10n->onlineSettingsIntro(), column));
        // Either the banner or the pause card is shown. The clock is read here only, so a closure
        // that runs out while the page is open stays on screen until the next rebuild.
        if (const auto end = online::OnlineOrdersSettingsForm::activeClosureEnd(s->settings(), Clock::now()))
            list->addWidget(closureBanner(*end));
        else
            list->addWidget(pauseCard());
        QPointer<OnlineOrdersScreen> self(this);
        const auto again = [self] {
            // Structural edits rebuild after the click that asked for them has returned.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->rebuild();
            });
        };
        OnlineOrdersCardActions delivery{again, [self] {
                                             if (self)
                                                 self->startSave(self->saveDeliveryPricing(), "[OnlineOrders] delivery");
                                         }, {}, nullptr};
        m_delivery = new OnlineDeliveryCard(*m_l10n, m_form, delivery, working, column);
        list->addWidget(m_delivery);
        list->addWidget(receivingCard());
        OnlineOrdersCardActions hours{again, [self] {
                                          if (self)
                                              self->startSave(self->saveSchedule(), "[OnlineOrders] schedule");
                                      },
                                      [self] {
                                          if (self)
                                              startDetached(self->addException(), "[OnlineOrders] exception");
                                      },
                                      &m_openWeekdays};
        m_hours = new OnlineHoursCard(*m_l10n, m_form, hours, working, column);
        list->addWidget(m_hours);

        auto* footer = new QWidget(column);
        auto* footerColumn = new QVBoxLayout(footer);
        footerColumn->setContentsMargins(4, 0, 4, 0);
        footerColumn->setSpacing(6);
        m_status = makeOnlinePlainLabel(s->status(), QStringLiteral("online-orders-status"), footer);
        m_status->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::mutedText.name()));
        footerColumn->addWidget(m_status);
        m_progress = new QProgressBar(footer);
        m_progress->setObjectName(QStringLiteral("online-orders-progress"));
        m_progress->setRange(0, 0);
        m_progress->setTextVisible(false);
        m_progress->setFixedHeight(3);
        footerColumn->addWidget(m_progress);
        list->addWidget(footer);
        list->addStretch();
        // Handed over after its layout is in place, as QScrollArea requires; a layout set later
        // would leave the canvas invisible.
        scroll->setWidget(canvas);
        body = scroll;
    }
    m_body = body;
    m_layout->addWidget(body);
    body->show();
    // Gives the new widgets their enabled state and the progress bar its visibility. The signal
    // after it then finds a finished page.
    applyBusy();
    Q_EMIT rebuilt();
}

// Made without a parent; adding it to the list in rebuild gives it one. Its button joins
// m_busyControls, so it must be called after that list is cleared.
QWidget* OnlineOrdersScreen::pauseCard()
{
    auto* card = new OnlineSectionCard(MaterialIcon::pause, m_l10n->onlinePauseTitle(), m_l10n->onlinePauseSubtitle());
    card->setObjectName(QStringLiteral("online-orders-pause-card"));
    auto* close = ordersButton(m_l10n->onlinePauseCloseNow(), variant::outlined, QStringLiteral("online-orders-close-now"), card);
    close->setIcon(makeIcon(MaterialIcon::pause, theme::primary, 18));
    card->content()->addWidget(close);
    m_busyControls << close;
    connect(close, &QPushButton::clicked, this, [this] { startSave(closeNow(), "[OnlineOrders] closure"); });
    return card;
}

// Needs a receiver: it reads the settings through service() without a test, which holds because
// rebuild calls it only in the branch where one was found.
QWidget* OnlineOrdersScreen::closureBanner(const LocalDateTime& end)
{
    auto* banner = new QFrame();
    banner->setObjectName(QStringLiteral("online-orders-closed-banner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    // The selector names the banner itself, so the red background does not spread to its labels
    // and button. It must match the object name set above.
    banner->setStyleSheet(QStringLiteral("#online-orders-closed-banner { background: #FDECEA; border: none; border-radius: 16px; }"));
    auto* column = new QVBoxLayout(banner);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(new IconLabel(MaterialIcon::pause, 22, QColor(0x8C, 0x1D, 0x18), banner));
    auto* title = new QLabel(m_l10n->onlineClosedBannerTitle(), banner);
    title->setStyleSheet(QStringLiteral("font-weight: 700; color: #8C1D18;"));
    head->addWidget(title, 1);
    column->addLayout(head);
    const QString reason = online::OnlineOrdersSettingsForm::closureReason(service()->settings());
    if (!reason.isEmpty()) {
        auto* text = makeOnlinePlainLabel(reason, QStringLiteral("online-orders-closed-reason"), banner);
        text->setStyleSheet(QStringLiteral("color: #5F1410;"));
        column->addWidget(text);
    }
    auto* until = makeOnlinePlainLabel(m_l10n->onlineClosedBannerUntil(online::OnlineOrdersSettingsForm::closureEndText(end)),
                                       QStringLiteral("online-orders-closed-until"), banner);
    until->setStyleSheet(QStringLiteral("color: #5F1410;"));
    column->addWidget(until);
    auto* resumeButton = ordersButton(m_l10n->onlineClosedBannerResume(), variant::filled, QStringLiteral("online-orders-resume"), banner);
    column->addWidget(resumeButton);
    m_busyControls << resumeButton;
    connect(resumeButton, &QPushButton::clicked, this, [this] { startSave(resume(), "[OnlineOrders] resume"); });
    return banner;
}

// The checkbox changes only the form. Its value reaches the receiver with the next press of enable
// or pause, as both go through saveReception.
QWidget* OnlineOrdersScreen::receivingCard()
{
    auto* card = new OnlineSectionCard(MaterialIcon::flashOn, m_l10n->onlineReceivingTitle(), m_l10n->onlineReceivingSubtitle());
    card->setObjectName(QStringLiteral("online-orders-receiving-card"));
    auto* toggle = new QCheckBox(m_l10n->onlineReceivingAutoAccept(), card);
    toggle->setObjectName(QStringLiteral("online-orders-auto-accept"));
    // Set before the signal is connected, so building the card does not write back into the form.
    toggle->setChecked(m_form.autoAccept);
    connect(toggle, &QCheckBox::toggled, this, [this](bool on) { m_form.autoAccept = on; });
    card->content()->addWidget(toggle);
    auto* note = makeOnlinePlainLabel(m_l10n->onlineReceivingAutoAcceptNote(), QString(), card);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; border: none;").arg(theme::mutedText.name()));
    card->content()->addWidget(note);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    auto* enable = ordersButton(m_l10n->onlineReceivingEnable(), variant::filled, QStringLiteral("online-orders-enable"), card);
    auto* pause = ordersButton(m_l10n->onlineReceivingPause(), variant::outlined, QStringLiteral("online-orders-pause"), card);
    row->addWidget(enable, 1);
    row->addWidget(pause, 1);
    card->content()->addLayout(row);
    m_busyControls << toggle << enable << pause;
    connect(enable, &QPushButton::clicked, this, [this] { startSave(saveReception(true), "[OnlineOrders] receiving"); });
    connect(pause, &QPushButton::clicked, this, [this] { startSave(saveReception(false), "[OnlineOrders] receiving"); });
    return card;
}

// Returns without waiting for the task to end; the text labels the task for startDetached.
void OnlineOrdersScreen::startSave(QCoro::Task<> task, const char* what) { startDetached(std::move(task), what); }

// Waits for a save the receiver runs and, while the page is still there, fills the form again from what the
// receiver now holds. With a failure text, a failure is logged and ends here (the receiver's own notification
// shows where it stands); without one it reaches the caller.
QCoro::Task<> OnlineOrdersScreen::refillAfter(QCoro::Task<> sending, const char* failure)
{
    QPointer<OnlineOrdersScreen> self(this);
    if (failure) {
        try {
            co_await std::move(sending);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[OnlineOrders]" << failure << error.what();
            co_return;
        } catch (...) {
            // The receiver also passes on what is not an exception of ours (a client gone mid-request).
            qWarning().noquote() << "[OnlineOrders]" << failure << "unknown error";
            co_return;
        }
    } else {
        co_await std::move(sending);
    }
    // The task goes on after the page is closed, so the members below may be gone even though the
    // save succeeded.
    if (!self)
        co_return;
    m_form.filled = false;
    rebuild();
}

// Turns receiving on or off and sends the delivery fee and the auto accept choice along with it,
// so a form that fails its check stops even a pause. A failure of the save is passed up, since no
// failure text is given.
QCoro::Task<> OnlineOrdersScreen::saveReception(bool enabled)
{
    online::OnlineOrdersService* s = service();
    if (!s)
        co_return;
    const auto check = m_form.receiving(*m_l10n);
    if (const QString* refusal = std::get_if<QString>(&check)) {
        showSnackbar(this, SnackbarRequest(*refusal));
        co_return;
    }
    const auto values = std::get<online::OnlineReceivingValues>(check);
    auto refill = refillAfter(s->configure(enabled, values.deliveryFeeCents, m_form.autoAccept), nullptr);
    co_await std::move(refill);
}

// Asks for reason and duration, then closes the menu for that time. The dialog is already shut
// when the answer is checked, so after a refusal the user has to open it again.
QCoro::Task<> OnlineOrdersScreen::closeNow()
{
    QPointer<OnlineOrdersScreen> self(this);
    QPointer<OnlineClosureDialog> dialog = new OnlineClosureDialog(*m_l10n, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // Both the dialog, which deletes itself on close, and the page can vanish during the wait; the
    // answer is read only if both still exist.
    if (result != QDialog::Accepted || !dialog || !self)
        co_return;
    const OrdersClosureAnswer answer = dialog->answer();
    // This check has to turn down an empty minutes, because the value is read below without
    // another test.
    if (const auto refusal = online::OnlineOrdersSettingsForm::closureRefusal(*m_l10n, answer.reason, answer.minutes)) {
        showSnackbar(this, SnackbarRequest(*refusal));
        co_return;
    }
    // Asked for after the dialog and not before it, as the device may have been unlinked while it
    // was open.
    online::OnlineOrdersService* s = service();
    if (!s)
        co_return;
    auto refill = refillAfter(s->closeTemporarily(answer.reason, *answer.minutes), "closure failed:");
    co_await std::move(refill);
}

QCoro::Task<> OnlineOrdersScreen::resume()
{
    online::OnlineOrdersService* s = service();
    if (!s)
        co_return;
    auto refill = refillAfter(s->resumeTemporarily(), "resume failed:");
    co_await std::move(refill);
}

// The check gives either a refusal text for the user or the finished schedule as JSON; with a
// refusal nothing is sent.
QCoro::Task<> OnlineOrdersScreen::saveSchedule()
{
    online::OnlineOrdersService* s = service();
    if (!s)
        co_return;
    const auto check = m_form.schedule(*m_l10n);
    if (const QString* refusal = std::get_if<QString>(&check)) {
        showSnackbar(this, SnackbarRequest(*refusal));
        co_return;
    }
    auto refill = refillAfter(s->saveSchedule(std::get<Json>(check)), "schedule save failed:");
    co_await std::move(refill);
}

// Works like saveSchedule, but with typed values, and a failure of the save goes up to the caller
// instead of ending in the log line of refillAfter.
QCoro::Task<> OnlineOrdersScreen::saveDeliveryPricing()
{
    online::OnlineOrdersService* s = service();
    if (!s)
        co_return;
    const auto check = m_form.deliveryPricing(*m_l10n);
    if (const QString* refusal = std::get_if<QString>(&check)) {
        showSnackbar(this, SnackbarRequest(*refusal));
        co_return;
    }
    online::OnlineDeliveryPricingValues v = std::get<online::OnlineDeliveryPricingValues>(check);
    auto pricing = s->saveDeliveryPricingSettings(v.mode, v.distanceMethod, v.deliveryFeeCents, v.minimumOrderCents,
                                                  v.deliveryEstimateMinutes, v.originAddress, v.bands);
    auto refill = refillAfter(std::move(pricing), nullptr);
    co_await std::move(refill);
}

// Asks for the day and then for its kind, in two dialogs one after the other. Cancelling either
// leaves the form as it was. The result goes into the form alone; no call to the receiver is made
// here.
QCoro::Task<> OnlineOrdersScreen::addException()
{
    QPointer<OnlineOrdersScreen> self(this);
    const QDate today = Clock::now().toQDate();
    QPointer<OnlineDateDialog> picker = new OnlineDateDialog(*m_l10n, today, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->open();
    DialogFinished picked{picker.data()};
    const int pickedResult = co_await picked;
    if (pickedResult != QDialog::Accepted || !picker || !self)
        co_return;
    // Copied out now, because the picker deletes itself and may be gone by the time the second
    // dialog ends.
    const QDate date = picker->calendar->selectedDate();
    QPointer<OnlineExceptionDialog> dialog = new OnlineExceptionDialog(*m_l10n, date, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    if (result != QDialog::Accepted || !dialog || !self)
        co_return;
    m_form.addException(date, dialog->custom->isChecked());
    rebuild();
}

} // namespace mesavo::ui
