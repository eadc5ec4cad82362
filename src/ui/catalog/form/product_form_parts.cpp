/*
 * Runs the two small dialogs the product form waits on: one asks for a new note's text, the other
 * for an image file. Both functions are coroutines on the same path: create the dialog on the
 * heap, open() it without blocking, suspend on DialogFinished, then turn the result into a value
 * or nullopt. The dialogs delete themselves on close, so a QPointer is checked before anything is
 * read from them.
 */
#include "catalog/form/product_form_parts.h"

#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace mesavo::ui {

namespace product_form_parts_detail {

// Shared by all picker instances, so two pickers can't show file dialogs at the same time.
bool filePickOpen = false;

class NewNoteDialog : public DesktopCustomerDialog {
public:
    // The base class wants body and footer in its options, so they are created here and filled by
    // the private constructor.
    NewNoteDialog(const AppLocalizations& l10n, QWidget* parent) : NewNoteDialog(l10n, parent, new QWidget, new QWidget) {}
    QString note;

private:
    NewNoteDialog(const AppLocalizations& l10n, QWidget* parent, QWidget* body, QWidget* footer)
        : DesktopCustomerDialog(l10n, options(l10n, body, footer), parent)
    {
        setObjectName(QStringLiteral("product-form-note-dialog"));
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        auto* field = new QLineEdit(body);
        field->setObjectName(QStringLiteral("product-form-note-field"));
        field->setPlaceholderText(l10n.noteExample());
        v->addWidget(field);
        v->addStretch(1);
        auto* f = new QHBoxLayout(footer);
        f->setContentsMargins(0, 0, 0, 0);
        f->addStretch(1);
        auto* cancel = new QPushButton(l10n.cancel(), footer);
        cancel->setObjectName(QStringLiteral("product-form-note-cancel"));
        cancel->setProperty(variant::property, variant::outlined);
        auto* add = new QPushButton(l10n.add(), footer);
        add->setObjectName(QStringLiteral("product-form-note-add"));
        add->setProperty(variant::property, variant::filled);
        add->setDefault(true);
        f->addWidget(cancel);
        f->addWidget(add);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(add, &QPushButton::clicked, this, [this, field] {
            const QString text = field->text().trimmed();
            if (text.isEmpty())
                return;
            // Stored before accept(), because accepting emits finished and the waiting coroutine
            // may read the note right then.
            note = text;
            accept();
        });
        // Queued so that focus is set once the event loop runs again; the field as context drops
        // the call if it is deleted first.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
    }

    static Options options(const AppLocalizations& l10n, QWidget* body, QWidget* footer)
    {
        Options o;
        o.title = l10n.newNote();
        o.icon = MaterialIcon::notes;
        o.body = body;
        o.footer = footer;
        o.width = 420;
        o.height = 230;
        return o;
    }
};

} // namespace product_form_parts_detail

using namespace product_form_parts_detail;

QCoro::Task<std::optional<QString>> showNewNoteDialog(QWidget* parent, const AppLocalizations& l10n)
{
    auto* dialog = new NewNoteDialog(l10n, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<NewNoteDialog> guard(dialog);
    dialog->open();
    DialogFinished finished{dialog};
    const int result = co_await finished;
    if (result != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return QString(guard->note);
}

QCoro::Task<std::optional<QString>> FileDialogMenuImagePicker::pickImage()
{
    // The throw comes before the flag is set, so a refused pick leaves the flag of the running one
    // alone.
    if (filePickOpen)
        throw catalog::MenuImagePickerError(QStringLiteral("already_active"), m_l10n.catalogImagePickerBusy());
    filePickOpen = true;
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::homePath();
    auto* dialog = new QFileDialog(m_parent, m_l10n.choosePhoto(), start,
                                   m_l10n.storeImageFilesFilter(QStringLiteral("*.png *.jpg *.jpeg *.webp *.bmp *.gif")));
    dialog->setObjectName(QStringLiteral("product-form-photo-dialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    DialogFinished finished{dialog};
    const int result = co_await finished;
    // Cleared before the result is looked at, so that cancelling, losing the dialog and picking a
    // file all free the picker.
    filePickOpen = false;
    if (result != QDialog::Accepted || !guard || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return QString(guard->selectedFiles().first());
}

} // namespace mesavo::ui
