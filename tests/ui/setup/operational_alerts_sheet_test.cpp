/*
 * Shows the operational alerts dialog over a plain root widget and checks its counters, its rows
 * and what a press on a row does. Small builders make the products, tickets and devices, a test
 * puts them in a summary, and show() replaces the current dialog with one for that summary. The
 * three actions append a line to log that also records whether the dialog was still visible at
 * that moment, so the order of closing and acting can be read from the text. Animations are off
 * for the length of each test and switched on again afterwards.
 */
#include "setup_test_support.h"

#include "kit/desktop_customer_dialog.h"
#include "kit/elided_label.h"
#include "setup/operational_alerts_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace mesavo::ui::test {
namespace {

Product alertProduct(const QString& name, int stock, int threshold)
{
    // Stock tracking is switched on here, so the stock and threshold given by the caller are meant
    // to count. With 3 and 5 the row reads "Baixo: 3 (min. 5)", and with stock 0 it reads
    // "Esgotado".
    Product p;
    p.name = name;
    p.stockTracking = true;
    p.stock = stock;
    p.lowStockThreshold = threshold;
    return p;
}

SupportTicket alertTicket(const QString& subject, std::optional<QString> preview)
{
    // The subject doubles as the id, so tickets in one summary need different subjects to have
    // different ids.
    SupportTicket t;
    t.id = subject;
    t.subject = subject;
    t.lastMessagePreview = std::move(preview);
    return t;
}

GarcomClientInfo alertDevice(const QString& name, const QString& address)
{
    GarcomClientInfo d;
    d.name = name;
    d.address = address;
    return d;
}

class AlertsSheetTest : public ShellFixture {
protected:
    AlertsSheetTest()
    {
        animations::setEnabled(false);
        root.resize(1100, 800);
        root.show();
        // open() is evaluated when the action runs, not when it is set up, so
        // "stock:Pastel:closed" means that the dialog had already gone from view by then.
        actions.onLowStockProduct = [this](const Product& p) { log.append("stock:" + p.name + ":" + open()); };
        actions.onWaitersAwaitingApproval = [this] { log.append("approvals:" + open()); };
        actions.onSupportReply = [this](const SupportTicket& t) { log.append("support:" + t.subject + ":" + open()); };
    }
    ~AlertsSheetTest() override
    {
        // A QPointer turns null when its dialog is destroyed elsewhere, so a dialog that deleted
        // itself is not deleted twice.
        delete dialog.data();
        settle();
        animations::setEnabled(true);
    }
    // Whether the dialog is still open when an action runs.
    QString open() const { return dialog && dialog->isVisible() ? "open" : "closed"; }
    void show(OperationalAlertsSummary summary)
    {
        // The previous dialog goes first, so that part() and the row presses deal only with the
        // one for the new summary.
        delete dialog.data();
        dialog = OperationalAlertsSheet::show(&root, *l10n, std::move(summary), actions);
        settle();
    }
    template <typename T = QWidget>
    T* part(const QString& name) const
    {
        return dialog ? dialog->findChild<T*>(name) : nullptr;
    }
    QString text(const QString& name) const
    {
        auto* label = part<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // The named part must exist: the result of part() is used without a null check, so call this
    // only for sections the summary fills.
    int y(const QString& name) const { return part(name)->mapTo(dialog, QPoint()).y(); }

    QWidget root;
    OperationalAlertActions actions;
    QPointer<DesktopCustomerDialog> dialog;
    QStringList log;
};

TEST_F(AlertsSheetTest, NoAlertsShowsTheEmptyStateAndZeroCounters)
{
    show({});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "desktop-operational-alerts");
    EXPECT_EQ(dialog->cardSize(), QSize(760, 620));
    EXPECT_NE(part("alerts-empty"), nullptr);
    EXPECT_EQ(part("alerts-list"), nullptr);
    EXPECT_EQ(text("alerts-empty-heading"), "Sem alertas operacionais no momento.");
    for (const char* name : {"alerts-metric-pending-count", "alerts-metric-support-count", "alerts-metric-stock-count"})
        EXPECT_EQ(text(name), "0") << name;
    EXPECT_EQ(text("alerts-total"), "0 alertas");
    part<QPushButton>("alerts-close")->click();
    settle();
    // Closing may hide the dialog or destroy it, and both count as closed.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
}

TEST_F(AlertsSheetTest, RowsReadTheirItemsAsPlainText)
{
    OperationalAlertsSummary summary;
    // The name with markup checks that the row shows the tags as typed and does not render them as
    // bold text.
    summary.stockAlerts = {alertProduct(QStringLiteral("<b>Coxinha</b>"), 0, 0), alertProduct(QStringLiteral("Pastel"), 3, 5)};
    summary.pendingWaiterDevices = {alertDevice(QString(), QStringLiteral("192.168.0.23")), alertDevice(QStringLiteral("Tablet 2"), QStringLiteral("10.0.0.9"))};
    // A preview of blanks only is treated like no preview at all, while "  Resolvido" is shown
    // with its leading spaces kept.
    summary.supportTickets = {alertTicket(QStringLiteral("Impressora"), QStringLiteral("   ")),
                              alertTicket(QStringLiteral("Backup"), QStringLiteral("  Resolvido")),
                              alertTicket(QStringLiteral("Caixa"), std::nullopt)};
    show(summary);
    const struct {
        const char* row;
        const char* title;
        const char* subtitle;
    } rows[] = {
        {"alerts-support-0", "Impressora", nullptr},
        {"alerts-support-1", "Backup", "  Resolvido"},
        {"alerts-support-2", "Caixa", nullptr},
        {"alerts-device-0", "Garcom 23", "Garcom aguardando aprovacao"},
        {"alerts-device-1", "Tablet 2", "Garcom aguardando aprovacao"},
        {"alerts-stock-0", "<b>Coxinha</b>", "Esgotado"},
        {"alerts-stock-1", "Pastel", "Baixo: 3 (min. 5)"},
    };
    for (const auto& r : rows) {
        auto* title = part<ElidedLabel>(QString::fromLatin1(r.row) + "-title");
        ASSERT_NE(title, nullptr) << r.row;
        EXPECT_EQ(title->fullText(), QString::fromUtf8(r.title)) << r.row;
        EXPECT_EQ(title->textFormat(), Qt::PlainText) << r.row;
        auto* subtitle = part<QLabel>(QString::fromLatin1(r.row) + "-subtitle");
        ASSERT_NE(subtitle, nullptr) << r.row;
        // An elided label may hold a shortened text, so the full text is compared when the
        // subtitle is of that kind.
        const QString shown = qobject_cast<ElidedLabel*>(subtitle) ? qobject_cast<ElidedLabel*>(subtitle)->fullText() : subtitle->text();
        EXPECT_EQ(shown, r.subtitle ? QString::fromUtf8(r.subtitle) : l10n->uiSupportReplyAvailable()) << r.row;
        EXPECT_EQ(subtitle->textFormat(), Qt::PlainText) << r.row;
    }
    EXPECT_EQ(text("alerts-metric-pending-count"), "2");
    EXPECT_EQ(text("alerts-metric-support-count"), "3");
    EXPECT_EQ(text("alerts-metric-stock-count"), "2");
    // The total adds up all three kinds: 2 stock alerts, 2 devices and 3 tickets make 7.
    EXPECT_EQ(text("alerts-total"), "7 alertas");
    // Support replies, approvals, stock, whatever the counts.
    EXPECT_LT(y("alerts-section-support"), y("alerts-section-approvals"));
    EXPECT_LT(y("alerts-section-approvals"), y("alerts-section-stock"));
}

TEST_F(AlertsSheetTest, OnlyALowStockProduct)
{
    OperationalAlertsSummary summary;
    summary.stockAlerts = {alertProduct(QStringLiteral("Pastel"), 3, 5)};
    show(summary);
    // Kinds without items get no section at all, not an empty one.
    EXPECT_EQ(part("alerts-section-support"), nullptr);
    EXPECT_EQ(part("alerts-section-approvals"), nullptr);
    EXPECT_NE(part("alerts-section-stock"), nullptr);
    EXPECT_EQ(text("alerts-stock-0-subtitle"), "Baixo: 3 (min. 5)");
    // One alert uses the singular; zero, as in the empty dialog, uses the plural "0 alertas".
    EXPECT_EQ(text("alerts-total"), "1 alerta");
}

// Every row action closes the dialog before it runs.
TEST_F(AlertsSheetTest, EachRowsActionClosesTheDialogFirst)
{
    OperationalAlertsSummary summary;
    summary.stockAlerts = {alertProduct(QStringLiteral("Pastel"), 3, 5)};
    summary.pendingWaiterDevices = {alertDevice(QStringLiteral("Tablet"), QStringLiteral("10.0.0.9"))};
    summary.supportTickets = {alertTicket(QStringLiteral("Caixa"), std::nullopt)};
    // The stock row is pressed through its own add button, the other two by a click on the row
    // itself, and button tells the loop which way to press.
    const struct {
        const char* press;
        bool button;
        const char* logged;
    } cases[] = {{"alerts-stock-0-add", true, "stock:Pastel:closed"},
                 {"alerts-device-0", false, "approvals:closed"},
                 {"alerts-support-0", false, "support:Caixa:closed"}};
    for (const auto& c : cases) {
        // The dialog is shown again for each case, because the action before it has closed it.
        show(summary);
        QWidget* target = part(QString::fromLatin1(c.press));
        ASSERT_NE(target, nullptr) << c.press;
        if (c.button)
            static_cast<QPushButton*>(target)->click();
        else
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
        // Checked before last(), which needs a list with at least one entry. The log keeps growing
        // over the cases, so only its newest entry belongs to this press.
        ASSERT_FALSE(log.isEmpty()) << c.press;
        EXPECT_EQ(log.last(), c.logged);
        settle();
    }
    // The stock row itself is not a button.
    show(summary);
    // Compares sizes because the log still holds the entries of the three cases above.
    const int before = int(log.size());
    QTest::mouseClick(part("alerts-stock-0"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(log.size(), before);
}

} // namespace
} // namespace mesavo::ui::test
