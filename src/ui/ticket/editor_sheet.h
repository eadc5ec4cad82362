#pragma once

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mesavo::ui {

class BottomSheet;

// The bottom sheet of a ticket editor over the parent, deleted once it closes.
BottomSheet* editorSheet(QWidget* content, QWidget* parent, const QString& name, bool fullHeight = false);

// Opens the sheet, gives the focus to `focus` when there is one, and waits without a nested loop until it
// closes: true when it was accepted.
QCoro::Task<bool> runEditorSheet(QPointer<BottomSheet> sheet, QWidget* focus = nullptr);

} // namespace mesavo::ui
