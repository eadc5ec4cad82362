/*
 * Draws a card for editing the cash reminder settings and stores each edit through the reminder
 * service. The constructor shows a busy bar and starts load(); after that render() throws the
 * content away and builds it again from m_settings and m_saving whenever either changes. A
 * control's handler copies the settings with its one change and gives the copy to save(), which
 * redraws with the new values before the service has answered. Setting a closing time goes through
 * chooseClosingTime() and the time picker first. The card can be deleted while a coroutine waits,
 * so each checks a QPointer before it touches a member again.
 */
#include "cash/cash_reminder_settings_card.h"

#include "cash/cash_session_summaries.h"
#include "cash/cash_widgets.h"
#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/rounded_dialog.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

namespace mesavo::ui {

namespace {

// Hours offered for the first warning; each number serves both as the argument of the item's label
// and as its stored data.
const int kWarningChoices[] = {6, 8, 10, 12};

// Resolves to the chosen time on OK and to nullopt when the dialog is rejected. The cancel text is
// taken by value, so the coroutine has its own copy.
QCoro::Task<std::optional<QTime>> pickTimeInDialog(QWidget* parent, QTime initial, QString cancelText)
{
    QPointer<RoundedDialog> dialog = new RoundedDialog(RoundedDialog::Frame{14}, parent);
    dialog->setObjectName(QStringLiteral("cash-reminders-time-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    auto* edit = new QTimeEdit(initial, dialog);
    edit->setObjectName(QStringLiteral("cash-reminders-time-edit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setMinimumHeight(40);
    column->addWidget(edit);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(cancelText, dialog);
    cancel->setProperty(variant::property, variant::text);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("cash-reminders-time-ok"));
    ok->setProperty(variant::property, variant::filled);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    // The edit goes away with the dialog, so its time is copied out while finished is being
    // emitted. The shared pointer keeps the target alive for both the handler and the waiting
    // coroutine.
    auto picked = std::make_shared<QTime>();
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [edit, picked] { *picked = edit->time(); });
    // open() shows the dialog and returns at once; the waiting happens in the co_await, without a
    // nested event loop.
    dialog->open();
    // A named awaiter: a temporary one is destroyed twice by this compiler.
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // The handler fills picked on a reject too, so only the result tells a choice from a cancel.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *picked;
}

// The state is set before the caller connects toggled, so drawing a stored value does not start a
// save.
QCheckBox* reminderSwitch(const QString& name, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

} // namespace

// The default picker captures l10n by reference and m_l10n is a reference as well, so the
// localizations must outlive the card.
CashReminderSettingsCard::CashReminderSettingsCard(bool desktop, AppState& state, const AppLocalizations& l10n,
                                                   std::shared_ptr<CashReminderService> service, QWidget* parent)
    : QFrame(parent), m_state(state), m_l10n(l10n), m_service(std::move(service)), m_pickTime([&l10n](QWidget* parent, QTime initial) { return pickTimeInDialog(parent, initial, l10n.cancel()); })
{
    setObjectName(QStringLiteral("cash-reminders-card"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(desktop ? QStringLiteral("#cash-reminders-card { background: white; border: 1px solid %1; border-radius: 14px; }")
                                .arg(theme::border.name())
                          : QStringLiteral("#cash-reminders-card { background: white; border: 1px solid %1; border-radius: 8px; }")
                                .arg(theme::border.name()));
    // render() adds its content to this layout, so the layout has to exist before the first call.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(desktop ? 20 : 16, desktop ? 18 : 14, desktop ? 20 : 16, desktop ? 18 : 14);
    // With m_settings still empty this draws the busy bar; load() draws the real controls when it
    // is done.
    render();
    startDetached(load(), "[CashReminderSettingsCard]");
}

int CashReminderSettingsCard::openOrdersOf(const AppState& state, const CashSession& session)
{
    return int(state.orderHistory().rows(cashSessionOpenOrders(session)).size());
}

QCoro::Task<> CashReminderSettingsCard::load()
{
    // Taken before the first suspension, while the card surely exists.
    QPointer<CashReminderSettingsCard> self(this);
    try {
        const auto loaded = co_await m_service->loadSettings();
        if (!self)
            co_return;
        m_settings = loaded;
    } catch (...) {
        qWarning().noquote() << "[CashReminderSettingsCard] falha ao carregar:" << currentErrorText(std::current_exception());
        if (!self)
            co_return;
        // A failed read falls back to default settings. Left empty, m_settings would keep the card
        // on its busy bar.
        m_settings = CashReminderSettings{};
    }
    render();
}

// The settings come by value because the coroutine still needs them after the caller's temporary
// is gone. While m_saving is set, render() disables the switches, the combo box and the edit
// button, so the user cannot start a second save from the card.
QCoro::Task<> CashReminderSettingsCard::save(CashReminderSettings settings)
{
    QPointer<CashReminderSettingsCard> self(this);
    m_settings = settings;
    m_saving = true;
    render();
    // The session and its order count are taken before the wait, so the service gets the values of
    // the moment of the edit. Without an open session it gets an empty optional and 0.
    std::optional<CashSession> open;
    int count = 0;
    if (const auto session = m_state.currentCashSession()) {
        open = *session;
        count = openOrdersOf(m_state, *session);
    }
    std::optional<QString> failure;
    try {
        co_await m_service->saveSettings(settings, open, count);
    } catch (...) {
        failure = currentErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_saving = false;
    render();
    if (failure) {
        auto* error = findChild<QLabel*>(QStringLiteral("cash-reminders-error"));
        if (error) {
            error->setText(*failure);
            error->show();
        }
    }
}

QCoro::Task<> CashReminderSettingsCard::chooseClosingTime()
{
    if (!m_settings)
        co_return;
    QPointer<CashReminderSettingsCard> self(this);
    // Opens on the stored time, or on hour 22 if none is set: 18 and 30 give 18:30, no hour and
    // minute 0 give 22:00.
    const QTime initial(m_settings->closingHour.value_or(22), m_settings->closingMinute);
    const auto picked = co_await m_pickTime(this, initial);
    if (!self)
        co_return;
    if (!picked) {
        render(); // a switch turned on stays off
        co_return;
    }
    // Hour and minute travel in one change, so a single save stores the whole time.
    CashReminderSettings::Changes changes;
    changes.closingHour = picked->hour();
    changes.closingMinute = picked->minute();
    co_await save(m_settings->copyWith(changes));
}

// Three shapes come out of here: a busy bar without settings, the header alone with reminders off,
// and all rows with them on.
void CashReminderSettingsCard::render()
{
    // The call can come from a signal of a widget inside the old content, so that content is
    // deleted later and not while its own signal is still running.
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!m_settings) {
        m_content->setFixedHeight(96);
        auto* progress = new QProgressBar(m_content);
        progress->setObjectName(QStringLiteral("cash-reminders-loading"));
        // An equal minimum and maximum of 0 makes Qt draw a moving bar without a percentage.
        progress->setRange(0, 0);
        progress->setMaximumWidth(160);
        column->addWidget(progress, 0, Qt::AlignCenter);
        return;
    }
    // This copy serves the drawing only. The handlers read m_settings when they fire, so each
    // change builds on the latest values.
    const CashReminderSettings s = *m_settings;
    auto* header = new QHBoxLayout();
    header->addWidget(new IconLabel(MaterialIcon::notifications, 24, theme::primary, m_content), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(cash::makePlainLabel(m_l10n.cashReminderSettingsTitle(), m_content, QString::fromLatin1(textRole::subtitle)));
    auto* description = cash::makePlainLabel(m_l10n.cashReminderSettingsDescription(), m_content,
                                             QString::fromLatin1(textRole::caption));
    description->setWordWrap(true);
    titles->addWidget(description);
    header->addLayout(titles, 1);
    auto* enabled = reminderSwitch(QStringLiteral("cash-reminders-enabled"), s.enabled, m_content);
    enabled->setEnabled(!m_saving);
    header->addWidget(enabled, 0, Qt::AlignTop);
    column->addLayout(header);
    connect(enabled, &QCheckBox::toggled, this, [this](bool on) {
        CashReminderSettings::Changes c;
        c.enabled = on;
        startDetached(save(m_settings->copyWith(c)), "[CashReminderSettingsCard]");
    });

    if (s.enabled) {
        auto* warningRow = new QHBoxLayout();
        warningRow->addWidget(new IconLabel(MaterialIcon::schedule, 20, theme::mutedText, m_content));
        warningRow->addWidget(cash::makePlainLabel(m_l10n.cashReminderFirstWarning(), m_content), 1);
        auto* hours = new QComboBox(m_content);
        hours->setObjectName(QStringLiteral("cash-reminders-first-warning"));
        for (const int h : kWarningChoices)
            hours->addItem(m_l10n.cashReminderAfterHours(h), h);
        // findData returns -1 for a value that is not offered, and qMax turns that into the first
        // entry: a stored 7 is shown as 6 hours, but stays stored until the user picks an entry.
        hours->setCurrentIndex(qMax(0, hours->findData(s.firstWarningHours)));
        hours->setEnabled(!m_saving);
        warningRow->addWidget(hours);
        column->addLayout(warningRow);
        // activated is emitted only for a choice by the user, even when the same entry is picked
        // again.
        connect(hours, &QComboBox::activated, this, [this, hours](int index) {
            CashReminderSettings::Changes c;
            c.firstWarningHours = hours->itemData(index).toInt();
            startDetached(save(m_settings->copyWith(c)), "[CashReminderSettingsCard]");
        });

        // Captures the locals of render() by reference, so it must not be kept beyond this call. A
        // null lead leaves the button out; the subtitle label is returned so that a caller can
        // name it.
        auto switchRow = [&](const QString& title, const QString& subtitle, QCheckBox* box, QToolButton* lead) {
            auto* row = new QHBoxLayout();
            if (lead)
                row->addWidget(lead, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout();
            texts->setSpacing(2);
            texts->addWidget(cash::makePlainLabel(title, m_content));
            auto* sub = cash::makePlainLabel(subtitle, m_content, QString::fromLatin1(textRole::caption));
            sub->setWordWrap(true);
            texts->addWidget(sub);
            row->addLayout(texts, 1);
            row->addWidget(box, 0, Qt::AlignTop);
            column->addLayout(row);
            return sub;
        };
        auto* overnight = reminderSwitch(QStringLiteral("cash-reminders-overnight"), s.overnightEnabled, m_content);
        overnight->setEnabled(!m_saving);
        switchRow(m_l10n.cashReminderOvernightSetting(), m_l10n.cashReminderOvernightSettingDescription(), overnight, nullptr);
        connect(overnight, &QCheckBox::toggled, this, [this](bool on) {
            CashReminderSettings::Changes c;
            c.overnightEnabled = on;
            startDetached(save(m_settings->copyWith(c)), "[CashReminderSettingsCard]");
        });

        // No separate flag exists for the closing time: the switch is on exactly when an hour is
        // stored.
        auto* closing = reminderSwitch(QStringLiteral("cash-reminders-closing-time"), bool(s.closingHour), m_content);
        closing->setEnabled(!m_saving);
        QToolButton* edit = nullptr;
        QString subtitle = m_l10n.cashReminderClosingTimeDisabled();
        if (s.closingHour) {
            const QLocale locale(AppCurrency::localeName(m_state));
            subtitle = m_l10n.cashReminderClosingTimeValue(
                locale.toString(QTime(*s.closingHour, s.closingMinute), QLocale::ShortFormat));
            edit = new QToolButton(m_content);
            edit->setObjectName(QStringLiteral("cash-reminders-change-time"));
            edit->setProperty(variant::property, variant::icon);
            edit->setIcon(makeIcon(MaterialIcon::edit, theme::primary, 20));
            edit->setToolTip(m_l10n.cashReminderChangeTime());
            edit->setEnabled(!m_saving);
            connect(edit, &QToolButton::clicked, this, [this] { startDetached(chooseClosingTime(), "[CashReminderSettingsCard]"); });
        }
        switchRow(m_l10n.cashReminderClosingTimeSetting(), subtitle, closing, edit)
            ->setObjectName(QStringLiteral("cash-reminders-closing-subtitle"));
        // Turning the switch on stores nothing yet, because a time has to be picked first. Turning
        // it off goes straight to save() with a flag that clears the time.
        connect(closing, &QCheckBox::toggled, this, [this](bool on) {
            if (on) {
                startDetached(chooseClosingTime(), "[CashReminderSettingsCard]");
                return;
            }
            CashReminderSettings::Changes c;
            c.clearClosingTime = true;
            startDetached(save(m_settings->copyWith(c)), "[CashReminderSettingsCard]");
        });
    }
    auto* error = cash::makePlainLabel(QString(), m_content);
    error->setObjectName(QStringLiteral("cash-reminders-error"));
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(theme::error.name()));
    error->hide();
    column->addWidget(error);
    if (m_saving) {
        auto* progress = new QProgressBar(m_content);
        progress->setObjectName(QStringLiteral("cash-reminders-saving"));
        progress->setRange(0, 0);
        progress->setFixedHeight(2);
        progress->setTextVisible(false);
        column->addWidget(progress);
    }
}

} // namespace mesavo::ui
