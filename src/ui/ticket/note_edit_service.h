#pragma once

#include "models/generic_order_item.h"
#include "models/product.h"
#include "ticket/line_edit_models.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QPlainTextEdit;
class QPushButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class FlowLayout;

// The note sheet's body: the chosen quick notes as removable chips over the free text, the product's quick
// notes to switch on and off, cancel and save.
class NoteEditor : public QWidget {
    Q_OBJECT
public:
    NoteEditor(const AppLocalizations& l10n, const Product& product, const GenericOrderItem& line, QWidget* parent = nullptr);

    const NoteEditModel& model() const { return m_model; }
    QPlainTextEdit* field() const { return m_field; }

Q_SIGNALS:
    void saved();
    void cancelled();

private:
    void rebuild();

    const AppLocalizations& m_l10n;
    NoteEditModel m_model;
    QWidget* m_chosenBox;
    FlowLayout* m_chosenLayout;
    QPlainTextEdit* m_field;
    QList<QPushButton*> m_quickChips;
};

struct NoteEditService {
    // The line with its new note (none when the saved note is empty), or none when cancelled or dismissed.
    static QCoro::Task<std::optional<GenericOrderItem>> open(QWidget* parent, const AppLocalizations& l10n, Product product,
                                                             GenericOrderItem line);
};

} // namespace mesavo::ui
