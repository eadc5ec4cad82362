#pragma once

#include "catalog/page/catalog_page_neighbours.h"
#include "catalog/product_form_save.h"
#include "catalog/product_form_state.h"
#include "kit/desktop_customer_dialog.h"

#include <QPointer>
#include <memory>

class QVBoxLayout;
class QWidget;

namespace mesavo {
class AppState;
}

namespace mesavo::ui {

// The product form: the category's sections in one column, or two from a 720 px body (the card follows the
// window's size, the columns the body's); the save button runs the checks and the page's save callback, and
// a refusal stays in the form.
class ProductFormDialog : public DesktopCustomerDialog {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 720;

    ProductFormDialog(AppState& state, const AppLocalizations& l10n, std::optional<Product> editing,
                      catalog::ProductFormSave::SaveCallback onSave, CatalogPageNeighbours neighbours, QWidget* parent);
    ~ProductFormDialog() override;

    // The card's size for a window of that size.
    static QSize sizeFor(QSize window);
    catalog::ProductFormState& form() { return m_form; }
    bool twoColumns() const { return m_twoColumns; }
    void rebuild();
    QCoro::Task<> save();
    // Choose photo: one pick at a time; a result after the form closed is dropped.
    void pickMenuImage();
    QCoro::Task<> addQuickNote();
    void setMenuImagePicker(std::function<std::shared_ptr<catalog::MenuImagePicker>(QWidget*)> picker)
    {
        m_neighbours.menuImagePicker = std::move(picker);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProductFormDialog(AppState& state, const AppLocalizations& l10n, std::optional<Product> editing,
                      catalog::ProductFormSave::SaveCallback onSave, CatalogPageNeighbours neighbours, QWidget* parent,
                      QWidget* body, QWidget* footer);
    static Options optionsFor(const AppLocalizations& l10n, bool editing, QWidget* body, QWidget* footer, QWidget* parent);
    QWidget* buildMain(QWidget* parent);
    QWidget* buildPresentation(QWidget* parent);
    QWidget* buildQuickNotes(QWidget* parent);
    QWidget* buildAdditionalCategories(QWidget* parent);
    QWidget* buildPhotoThumbnail(QWidget* parent);
    void queueRebuild();
    QCoro::Task<> duplicate(catalog::ProductFormValues values);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    catalog::ProductFormState m_form;
    catalog::ProductFormSave::SaveCallback m_onSave;
    CatalogPageNeighbours m_neighbours;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    QWidget* m_content = nullptr;
    QPointer<QWidget> m_window;
    bool m_twoColumns = false;
    bool m_saving = false;
};

} // namespace mesavo::ui
