/*
 * Drives the payment methods dialog through its own widgets, found by object name, and compares
 * what it shows, what its model holds and what reaches the preference store. openManager starts
 * the sheet in a coroutine with a saver that writes the list it is given to the repository, and
 * the list the sheet ends with lands in `returned`. The tests click, settle so that queued work
 * can run, and then look. Loading through a fresh repository shows that a change was stored while
 * the dialog was still open.
 */
#include "payments_sheet_fixture.h"

#include "payments/payment_methods_manager_sheet.h"

#include <QListWidget>

namespace mesavo::ui::test {
namespace {

class PaymentMethodsManagerSheetTest : public PaymentsSheetFixture {
protected:
    QDialog* openManager(QStringList names, const QString& currency)
    {
        // The lambda captures nothing and takes what it needs as parameters, because a coroutine's
        // frame keeps its parameters while captures would go with the temporary lambda. The
        // references point to fixture members, and `saver` lives in the frame for as long as the
        // sheet is awaited.
        [](QWidget* parent, QStringList list, QString code, const AppLocalizations& texts, PreferenceStore& prefs,
           std::optional<std::optional<QStringList>>* out) -> QCoro::Task<> {
            auto saver = [&prefs](const QStringList& l) { PaymentMethodsRepository(prefs).save(l); };
            *out = co_await PaymentMethodsManagerSheet::open(parent, std::move(list), std::move(code), texts, saver);
        }(&host, std::move(names), currency, *l10n, store, &returned);
        settle();
        return manager();
    }
    QDialog* manager() const { return host.findChild<QDialog*>(QStringLiteral("desktop-payments-methods-dialog")); }
    PaymentMethodsManagerSheet* sheetOf() const { return host.findChild<PaymentMethodsManagerSheet*>(); }
    // Gives null both when no manager is open and when it has no such child, so a test that
    // expects a widget to be absent should first know that the dialog exists.
    template <typename T = QWidget>
    T* inManager(const QString& name) const
    {
        return manager() ? manager()->findChild<T*>(name) : nullptr;
    }
    QDialog* nameDialog() const { return host.findChild<QDialog*>(QStringLiteral("desktop-payments-methods-name-dialog")); }
    // Fills in the name dialog that the add and rename buttons open. A failed ASSERT leaves this
    // helper but not the calling test, which goes on to its next line.
    void enterName(const QString& name)
    {
        auto* dialog = nameDialog();
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("desktop-payments-methods-name"));
        field->setText(name);
        dialog->findChild<QAbstractButton*>(QStringLiteral("desktop-payments-methods-name-ok"))->click();
        settle();
        settle();
    }
    QString managerMessage() const
    {
        // The search stops at the manager's direct children, so a snackbar host nested deeper in
        // the dialog is not taken for its own.
        auto* own = manager() ? manager()->findChild<SnackbarHost*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        return own ? own->message() : QString();
    }

    // The outer optional is empty until the awaited open() has finished, and the inner one is
    // empty when it finished without a list. Both have to be checked before the list is read.
    std::optional<std::optional<QStringList>> returned;
};

TEST_F(PaymentMethodsManagerSheetTest, LocksTheDefaultsOfTheCurrency)
{
    const QStringList names{QStringLiteral("Dinheiro"), QStringLiteral("Pix"), QStringLiteral("Credito"),
                            QStringLiteral("Debito"), QStringLiteral("Vale")};
    struct Case {
        const char* currency;
        bool pixLocked;
    };
    for (const auto& c : {Case{"BRL", true}, Case{"USD", false}}) {
        SCOPED_TRACE(c.currency);
        openManager(names, QString::fromUtf8(c.currency));
        ASSERT_NE(manager(), nullptr);
        // Three quarters of the host's height: 600 for the fixture's window of 800.
        EXPECT_EQ(manager()->height(), qRound(host.height() * 0.75));
        // The stored name "Credito" is shown under its localized label, while the list returned
        // below still holds the stored name.
        EXPECT_EQ(inManager<QLabel>(QStringLiteral("desktop-payments-methods-title-2"))->text(), l10n->creditCard());
        EXPECT_NE(inManager(QStringLiteral("desktop-payments-methods-locked-0")), nullptr);
        // Row 1 is Pix, locked for BRL but not for USD. Row 0 is locked in both cases and row 4,
        // "Vale", in neither.
        EXPECT_EQ(inManager(QStringLiteral("desktop-payments-methods-locked-1")) != nullptr, c.pixLocked);
        EXPECT_EQ(inManager(QStringLiteral("desktop-payments-methods-rename-1"))->isEnabled(), !c.pixLocked);
        EXPECT_EQ(inManager(QStringLiteral("desktop-payments-methods-remove-1"))->toolTip(),
                  c.pixLocked ? QStringLiteral("Não pode remover (padrão)") : QStringLiteral("Remover"));
        EXPECT_EQ(inManager(QStringLiteral("desktop-payments-methods-locked-4")), nullptr);
        inManager<QAbstractButton>(QStringLiteral("desktop-payments-methods-finish"))->click();
        settle();
        ASSERT_TRUE(returned && *returned);
        EXPECT_EQ(**returned, names);
    }
}

TEST_F(PaymentMethodsManagerSheetTest, AddRenameRemoveAndDrag)
{
    openManager({QStringLiteral("Dinheiro"), QStringLiteral("Pix"), QStringLiteral("Vale"), QStringLiteral("Ticket")},
                QStringLiteral("BRL"));
    inManager<QAbstractButton>(QStringLiteral("desktop-payments-methods-add"))->click();
    settle();
    // Differs from the existing "Pix" in case alone and still counts as a duplicate, so the model
    // stays at four names.
    enterName(QStringLiteral("pix"));
    EXPECT_EQ(managerMessage(), l10n->uiJaExisteMetodoEsseNome());
    EXPECT_EQ(sheetOf()->model().names().size(), 4);

    inManager<QAbstractButton>(QStringLiteral("desktop-payments-methods-add"))->click();
    settle();
    // The spaces around the name are trimmed before it is stored, so the repository ends with
    // "Voucher".
    enterName(QStringLiteral("  Voucher "));
    EXPECT_EQ(managerMessage(), QStringLiteral("Método adicionado"));
    EXPECT_EQ(PaymentMethodsRepository(store).load(QStringLiteral("BRL")).last(), QStringLiteral("Voucher"));

    inManager<QAbstractButton>(QStringLiteral("desktop-payments-methods-rename-2"))->click();
    settle();
    // A rename that changes just the case is accepted: the row does not count as a duplicate of
    // itself.
    enterName(QStringLiteral("VALE"));
    EXPECT_EQ(sheetOf()->model().names().at(2), QStringLiteral("VALE"));
    EXPECT_EQ(managerMessage(), QStringLiteral("Método renomeado"));

    inManager<QAbstractButton>(QStringLiteral("desktop-payments-methods-remove-3"))->click();
    settle();
    EXPECT_EQ(managerMessage(), QStringLiteral("Método removido"));

    // The list's own drag: row 0 dropped before row 3 ends at index 2.
    auto* list = inManager<QListWidget>(QStringLiteral("desktop-payments-methods-list"));
    // The move starts from Dinheiro, Pix, VALE, Voucher. Qt reads the destination as a position
    // before the move, so 3 means "in front of Voucher", and Dinheiro lands at index 2 once its
    // old row is gone.
    ASSERT_TRUE(list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    settle();
    EXPECT_EQ(sheetOf()->model().names(),
              (QStringList{QStringLiteral("Pix"), QStringLiteral("VALE"), QStringLiteral("Dinheiro"), QStringLiteral("Voucher")}));
    EXPECT_EQ(managerMessage(), l10n->uiOrdemAtualizada());
    EXPECT_EQ(PaymentMethodsRepository(store).load(QStringLiteral("BRL")), sheetOf()->model().names());

    inManager<QAbstractButton>(QStringLiteral("desktop-payments-methods-close"))->click();
    settle();
    ASSERT_TRUE(returned && *returned);
    // Four names at the start, one added and one removed; the close button hands back the edited
    // list too.
    EXPECT_EQ(returned->value().size(), 4);
}

} // namespace
} // namespace mesavo::ui::test
