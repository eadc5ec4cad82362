/*
 * Gathers waiter names from orders and terminals, turns those a team lacks into members at 0 %,
 * and lets the user edit and save the team's rates. The sheet works on its own member list: each
 * rate field writes into it as the user types, and save() checks the whole list before sending
 * members to AppState one after another. Saving is a coroutine that can outlive the widget, so it
 * runs on locals and looks at the widget again after each wait.
 */
#include "reports/commission/waiter_team_sheet.h"

#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/name_initials.h"
#include "reports/commission/edit_commission_dialog.h"
#include "reports/common/report_widgets.h"
#include "reports/fixed_decimals.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSet>
#include <cmath>

namespace mesavo::ui {

namespace waiter_team_sheet_detail {

QString avatarLetter(const QString& name)
{
    const QString letter = nameInitials(name, 1);
    return letter.isEmpty() ? QStringLiteral("?") : letter;
}

bool isServer(const QString& name) { return WaiterCommissionMember::normalizeName(name) == QLatin1String("servidor"); }

} // namespace waiter_team_sheet_detail

using namespace waiter_team_sheet_detail;

QStringList discoverWaiterNames(const QList<GenericOrderPtr>& orders, const QList<GarcomClientInfo>& clients)
{
    return discoverWaiterNames(OrderHistory::CreatorNames::of(orders), clients);
}

QStringList discoverWaiterNames(const OrderHistory::CreatorNames& orders, const QList<GarcomClientInfo>& clients)
{
    QStringList names;
    QSet<QString> seen;
    // Duplicates are judged by trimmed exact text: "Ana" and " Ana " give one entry, while two
    // spellings that merely normalise alike both stay, and buildTeamEditingList folds them. A name
    // that normalises to nothing is dropped, as it would reach that comparison with an empty key.
    const auto add = [&](const QString& raw) {
        const QString name = raw.trimmed();
        if (name.isEmpty() || WaiterCommissionMember::normalizeName(name).isEmpty() || isServer(name) || seen.contains(name))
            return;
        seen.insert(name);
        names.append(name);
    };
    for (const QString& creator : orders.creators)
        add(creator);
    for (const QString& name : orders.createdEntries)
        add(name);
    for (const auto& client : clients)
        add(client.name);
    return names;
}

QList<WaiterCommissionMember> buildTeamEditingList(const QList<WaiterCommissionMember>& team, const QStringList& names,
                                                   qint64 nowMicroseconds)
{
    // New members join the same list that is searched, so a later name with the same normalised
    // key finds the one just added and is skipped.
    QList<WaiterCommissionMember> list = team;
    for (const auto& name : names) {
        const QString key = WaiterCommissionMember::normalizeName(name);
        bool covered = false;
        for (const auto& member : list) {
            if (WaiterCommissionMember::normalizeName(member.name) == key)
                covered = true;
            for (const auto& alias : member.aliases)
                if (WaiterCommissionMember::normalizeName(alias) == key)
                    covered = true;
            if (covered)
                break;
        }
        if (covered)
            continue;
        WaiterCommissionMember member;
        // The size grows with each append, which keeps the ids of one call apart: with a team of 3
        // and two uncovered names they end in _3 and _4. The rate fields find their member by this
        // id.
        member.id = QStringLiteral("waiter_%1_%2").arg(nowMicroseconds).arg(list.size());
        member.name = name;
        // Kept as an alias too, so the name still counts as covered if the member is later called
        // something else.
        member.aliases = {name};
        member.commissionPercent = 0;
        list.append(member);
    }
    return list;
}

WaiterTeamSheet::WaiterTeamSheet(AppState& state, const AppLocalizations& l10n, QList<WaiterCommissionMember> members,
                                 QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_members(std::move(members))
{
    setObjectName(QStringLiteral("waiter-team-sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(12);
    column->addWidget(reportLabel(m_l10n.reportCommissionTeam(), 18, 700, theme::ink, this));
    auto* note = new QFrame(this);
    note->setObjectName(QStringLiteral("team-note"));
    note->setStyleSheet(QStringLiteral("QFrame#team-note { background: #FFF4E5; border-radius: 10px; }"));
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->addWidget(new IconLabel(MaterialIcon::info, 18, QColor(0xB8, 0x79, 0x11), note), 0, Qt::AlignTop);
    auto* noteText = reportLabel(m_l10n.reportCommissionTeamNote(),
                                 12, 400, theme::onSurface, note);
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    for (int i = 0; i < m_members.size(); ++i)
        rows->addWidget(memberEditor(i, list));
    rows->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto* saveButton = new QPushButton(m_l10n.reportCommissionSaveTeam(), this);
    saveButton->setObjectName(QStringLiteral("team-save"));
    saveButton->setProperty(variant::property, variant::filled);
    saveButton->setMinimumHeight(44);
    // A click handler cannot wait for a coroutine, so the save runs detached. The button stays
    // enabled; m_saving turns away a second click.
    connect(saveButton, &QPushButton::clicked, this, [this] { startDetached(save(), "team sheet save"); });
    column->addWidget(saveButton);
}

QWidget* WaiterTeamSheet::memberEditor(int index, QWidget* parent)
{
    const auto& member = m_members[index];
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("team-row"));
    row->setStyleSheet(QStringLiteral("QFrame#team-row { background: white; border: 1px solid #EFE7E2; border-radius: 12px; }"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    auto* avatar = reportLabel(avatarLetter(member.name), 15, 700, theme::primary, row);
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(avatar->styleSheet() + QStringLiteral("background: #F6E7E1; border-radius: 18px;"));
    layout->addWidget(avatar);
    auto* name = new ElidedLabel(member.name, row);
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; border: none;"));
    layout->addWidget(name, 1);
    layout->addWidget(reportLabel(m_l10n.reportCommission(), 12, 400, theme::mutedText, row));
    auto* field = new QLineEdit(row);
    field->setObjectName(QStringLiteral("team-rate-") + member.id);
    field->setFixedWidth(86);
    // Filled before textChanged is connected, so showing the rate does not write it back: a stored
    // 12.345 stays as it is until the user edits the field.
    field->setText(fixedDecimals(member.commissionPercent, 2));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(field);
    layout->addWidget(reportLabel(QStringLiteral("%"), 13, 600, theme::mutedText, row));
    // Captured by value: the member reference points into m_members, and the handler's loop can
    // detach that list from the copy save() holds, which moves the elements.
    const QString id = member.id;
    connect(field, &QLineEdit::textChanged, this, [this, id](const QString& text) {
        // Text that does not read as a number keeps the row's last rate.
        const auto value = readCommissionNumber(text);
        if (!value)
            return;
        // The range is not checked while typing, so a number that is too large can sit in
        // m_members until save() refuses it.
        for (auto& m : m_members)
            if (m.id == id)
                m = m.copyWith(*value);
    });
    return row;
}

QCoro::Task<> WaiterTeamSheet::save()
{
    if (m_saving)
        co_return;
    // The whole list is checked before the first call, so a bad rate in the last row stops the
    // save with nothing stored. 0 and 100 pass. isfinite is needed for NaN, for which both
    // comparisons are false.
    for (const auto& member : m_members) {
        if (!std::isfinite(member.commissionPercent) || member.commissionPercent < 0 || member.commissionPercent > 100) {
            showSnackbar(this, SnackbarRequest(m_l10n.reportCommissionTeamRateRange(), std::nullopt, {}, 4000)
                                   .withTone(SnackbarTone::orange));
            co_return;
        }
    }
    // The sheet may be destroyed during a wait, so its members are touched afterwards only once
    // self has been checked. The local reference to AppState lets the scope guard work without the
    // sheet; AppState itself must outlive the run.
    QPointer<WaiterTeamSheet> self(this);
    AppState& state = m_state;
    m_saving = true;
    // A snapshot: rates typed while the save is running change m_members but not this run.
    const auto members = m_members;
    // Each call leaves the closing days of the orders it stamps dirty (the members' orders share those days):
    // they are summed once, however the run ends.
    const auto sumDays = qScopeGuard([&state] { state.sumDirtyOrderDays(); });
    for (const auto& member : members) {
        try {
            // One member at a time, each waited for: every call stores the orders it stamps and the team.
            auto task = state.updateWaiterCommissionRate(member.id, member.name, member.commissionPercent,
                                                         OrdersRepository::DaySums::leftDirty);
            co_await std::move(task);
        } catch (const std::exception& error) {
            // A refused member stops the save; those saved before stay saved and the sheet stays open.
            qWarning().noquote() << "team sheet: a member was refused:" << error.what();
            if (self)
                self->m_saving = false;
            co_return;
        } catch (...) {
            if (self)
                self->m_saving = false;
            co_return;
        }
        // With the sheet gone the run ends here: the member just waited for has been saved, those
        // after it are not sent.
        if (!self)
            co_return;
    }
    // Cleared before the signal, since a slot may delete the sheet. The day sums run when the
    // coroutine ends, after directly connected slots have returned. An empty team comes straight
    // here.
    m_saving = false;
    Q_EMIT done();
}

} // namespace mesavo::ui
