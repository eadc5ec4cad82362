/*
 * Wraps an editor widget in a bottom sheet that deletes itself on closing, and turns that sheet's
 * dialog result into an awaited bool.
 */
#include "ticket/editor_sheet.h"

#include "kit/bottom_sheet.h"
#include "kit/dialog_result.h"

namespace mesavo::ui {

BottomSheet* editorSheet(QWidget* content, QWidget* parent, const QString& name, bool fullHeight)
{
    auto* sheet = new BottomSheet(content, parent, fullHeight);
    sheet->setObjectName(name);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    return sheet;
}

QCoro::Task<bool> runEditorSheet(QPointer<BottomSheet> sheet, QWidget* focus)
{
    sheet->open();
    if (focus)
        focus->setFocus();
    DialogFinished finished{sheet.data()};
    const int result = co_await finished;
    // Any result other than Accepted, a dismissal included, becomes false.
    co_return result == QDialog::Accepted;
}

} // namespace mesavo::ui
