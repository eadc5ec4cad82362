/*
 * Builds the dialogs that add and edit a catalog category: its name, its type and the production
 * sector it is sent to. Both keep the chosen type and sector id in members and redraw the type
 * buttons and sector list from them after a type choice, so the widgets follow the members. They
 * differ at the end: adding hands the values to a callback and closes at once, while editing
 * awaits the update and closes only when it succeeded. Type buttons are matched to types by
 * position in one shared table, so they must be created in its order.
 */
#include "catalog/categories/category_dialogs.h"

#include "catalog/category_rules.h"
#include "catalog/product_form_save.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace mesavo::ui {

namespace category_dialogs_detail {

struct CategoryTypeChoice {
    CategoryType type;
    MaterialIcon icon;
};
// Both dialogs create one button per row in this order and later look up a button's type by the
// same index, so m_chips and m_segments must stay parallel to this table.
const CategoryTypeChoice kCategoryTypeChoices[] = {{CategoryType::principal, MaterialIcon::menu},
                                   {CategoryType::adicional, MaterialIcon::addCircle},
                                   {CategoryType::pizza, MaterialIcon::localPizza}};

QString categoryTypeText(const AppLocalizations& l10n, CategoryType type)
{
    switch (type) {
    case CategoryType::principal:
        return l10n.principal();
    case CategoryType::adicional:
        return l10n.additional();
    case CategoryType::pizza:
        break;
    }
    // Pizza breaks out of the switch to this return, which also gives a value outside the
    // enumeration a text instead of running off the end of the function.
    return l10n.uiPizza();
}

// The key becomes the end of a button's object name, for example "category-add-type-pizza", so
// changing one changes the name the widget is found by.
QString categoryTypeKey(CategoryType type)
{
    switch (type) {
    case CategoryType::principal:
        return QStringLiteral("principal");
    case CategoryType::adicional:
        return QStringLiteral("adicional");
    case CategoryType::pizza:
        break;
    }
    return QStringLiteral("pizza");
}

void fillCategorySectors(QComboBox* box, const QList<catalog::CategoryRules::SectorEntry>& entries, const QString& selected,
                 const AppLocalizations& l10n)
{
    box->clear();
    for (const auto& entry : entries)
        box->addItem(entry.id == catalog::CategoryRules::kNoSector ? l10n.productionDoNotSend() : entry.name, entry.id);
    // findData gives -1 for an id that isn't in the list, and max turns that into row 0. Only the
    // displayed row is set here; the caller's sector id is not written.
    box->setCurrentIndex(std::max(0, box->findData(selected)));
}

// The sector drop-down with its label and the line under it.
QWidget* categorySectorBlock(const AppLocalizations& l10n, QComboBox*& box, const QString& prefix, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(4);
    auto* label = new QLabel(l10n.productionDestinationLabel(), block);
    label->setProperty(textRole::property, textRole::subtitle);
    v->addWidget(label);
    // The caller's pointer is assigned here, so this function has to run before followSectorChoice
    // or fillCategorySectors is given the box.
    box = new QComboBox(block);
    box->setObjectName(prefix + QStringLiteral("sector"));
    box->setMinimumHeight(40);
    auto* list = new QListView(box);
    list->setTextElideMode(Qt::ElideRight);
    box->setView(list);
    box->setMaxVisibleItems(7); // about 280 high
    v->addWidget(box);
    auto* hint = new QLabel(l10n.productionDestinationHint(), block);
    hint->setProperty(textRole::property, textRole::caption);
    hint->setWordWrap(true);
    v->addWidget(hint);
    return block;
}

// Cancel and the dialog's own action, right-aligned at the foot of both category dialogs.
QHBoxLayout* categoryDialogButtons(const AppLocalizations& l10n, const QString& prefix, const QString& submitText,
                                   const QString& submitName, QWidget* parent, QPushButton*& cancel, QPushButton*& submit)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel = new QPushButton(l10n.cancel(), parent);
    cancel->setObjectName(prefix + QStringLiteral("cancel"));
    cancel->setProperty(variant::property, variant::text);
    submit = new QPushButton(submitText, parent);
    submit->setObjectName(prefix + submitName);
    submit->setProperty(variant::property, variant::filled);
    // Enter presses this button. The edit dialog relies on it to save from the name field, which
    // has no handler of its own for that key.
    submit->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(submit);
    return buttons;
}

// The sector chosen in the block's list, kept in `sectorId`.
void followSectorChoice(QComboBox* sector, QObject* context, QString& sectorId)
{
    // The activated signal comes only from a user's choice, so clearing and refilling the list in
    // code can't overwrite the stored id. The id is captured by reference: it must live as long as
    // the context object, whose destruction ends the connection. Both dialogs pass themselves and
    // a member of their own.
    QObject::connect(sector, &QComboBox::activated, context, [sector, &sectorId](int index) {
        const QVariant value = sector->itemData(index);
        if (value.isValid())
            sectorId = value.toString();
    });
}

QLineEdit* categoryNameField(const AppLocalizations& l10n, const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(l10n.categoryNameHint());
    field->addAction(makeIcon(MaterialIcon::edit, theme::mutedText, 18), QLineEdit::LeadingPosition);
    field->setMinimumHeight(40);
    return field;
}

} // namespace category_dialogs_detail

using namespace category_dialogs_detail;

// The chip is a button whose face is a layout of child widgets: icon box, label and round mark.
// The button itself has no text, so the label is also set as its accessible name.
CategoryTypeChip::CategoryTypeChip(const QString& label, MaterialIcon icon, QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(60);
    setAccessibleName(label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 12, 8);
    row->setSpacing(12);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("iconBox"));
    box->setFixedSize(40, 40);
    auto* inBox = new QHBoxLayout(box);
    inBox->setContentsMargins(0, 0, 0, 0);
    inBox->addWidget(new IconLabel(icon, 22, theme::primary, box), 0, Qt::AlignCenter);
    row->addWidget(box);
    auto* text = new QLabel(label, this);
    text->setProperty(textRole::property, textRole::subtitle);
    row->addWidget(text, 1);
    m_mark = new QLabel(this);
    m_mark->setFixedSize(22, 22);
    m_mark->setAlignment(Qt::AlignCenter);
    row->addWidget(m_mark);
    // The children cover the button, so they let mouse events through and a click on the icon or
    // label counts as a click on the chip. This runs after all of them exist; the search is
    // recursive and so reaches the icon inside the box too.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Comes last because it writes to m_mark, and gives the chip its first style.
    setSelected(false);
}

// Redraws the whole chip from the flag: background, border and mark. The button's own checked
// state isn't used. In the style sheet the class is written with "--" for "::", as Qt's selectors
// require for names in a namespace, so renaming the class or its namespace means changing these
// strings too.
void CategoryTypeChip::setSelected(bool selected)
{
    m_selected = selected;
    // The chip's own sheet holds its height: the theme's button min-height would win over setMinimumHeight.
    setStyleSheet(selected ? QStringLiteral("mesavo--ui--CategoryTypeChip { background: #FFF4EF; border: 2px solid %1; border-radius: 12px;"
                                            " min-height: 60px; padding: 0; }"
                                            "QFrame#iconBox { background: #FBE3D9; border-radius: 10px; }")
                                 .arg(theme::primary.name())
                           : QStringLiteral("mesavo--ui--CategoryTypeChip { background: white; border: 1px solid %1; border-radius: 12px;"
                                            " min-height: 60px; padding: 0; }"
                                            "QFrame#iconBox { background: #F3F5F6; border-radius: 10px; }")
                                 .arg(theme::border.name()));
    m_mark->setText(selected ? glyph(MaterialIcon::check) : QString());
    m_mark->setFont(DesktopFonts::icon(16));
    // The mark is 22 by 22, so a radius of 11 makes it a circle.
    m_mark->setStyleSheet(selected ? QStringLiteral("background: %1; color: white; border-radius: 11px;").arg(theme::primary.name())
                                   : QStringLiteral("background: white; border: 2px solid %1; border-radius: 11px;")
                                         .arg(theme::outline.name()));
}

// The sector starts at the first active one given by the category rules, and a later type choice
// may replace it. The fields sit in a scroll area because fitHeight can make the dialog shorter
// than its content.
AddCategoryDialog::AddCategoryDialog(AppState& state, const AppLocalizations& l10n, AddAction onAdd, QWidget* parent)
    : RoundedDialog(Frame{16}, parent), m_state(state), m_l10n(l10n), m_onAdd(std::move(onAdd)),
      m_sectorId(catalog::CategoryRules::firstActiveSectorId(state.productionSectors()))
{
    setObjectName(QStringLiteral("category-add-dialog"));
    setModal(true);
    const QString prefix = QStringLiteral("category-add-");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("category-add-content"));
    content->setStyleSheet(QStringLiteral("QWidget#category-add-content { background: white; }"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(24, 22, 24, 20);
    v->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* badge = new QFrame(content);
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(theme::badgeBackground.name()));
    auto* inBadge = new QHBoxLayout(badge);
    inBadge->setContentsMargins(0, 0, 0, 0);
    inBadge->addWidget(new IconLabel(MaterialIcon::restaurantMenu, 22, theme::badgeIcon, badge), 0, Qt::AlignCenter);
    titleRow->addWidget(badge);
    auto* title = new QLabel(l10n.newCategory(), content);
    title->setObjectName(prefix + QStringLiteral("title"));
    title->setProperty(textRole::property, textRole::title);
    titleRow->addWidget(title, 1);
    v->addLayout(titleRow);

    auto* nameLabel = new QLabel(l10n.categoryNameLabel(), content);
    nameLabel->setProperty(textRole::property, textRole::subtitle);
    v->addWidget(nameLabel);
    m_name = categoryNameField(l10n, prefix + QStringLiteral("name"), content);
    v->addWidget(m_name);

    auto* typeLabelWidget = new QLabel(l10n.categoryTypeLabel(), content);
    typeLabelWidget->setProperty(textRole::property, textRole::subtitle);
    v->addSpacing(4);
    v->addWidget(typeLabelWidget);
    for (const auto& choice : kCategoryTypeChoices) {
        auto* chip = new CategoryTypeChip(categoryTypeText(l10n, choice.type), choice.icon, content);
        chip->setObjectName(prefix + QStringLiteral("type-") + categoryTypeKey(choice.type));
        connect(chip, &QPushButton::clicked, this, [this, type = choice.type] { chooseType(type); });
        m_chips.append(chip);
        v->addWidget(chip);
    }
    m_sectorBox = categorySectorBlock(l10n, m_sector, prefix, content);
    followSectorChoice(m_sector, this, m_sectorId);
    v->addWidget(m_sectorBox);

    QPushButton* cancel = nullptr;
    QPushButton* add = nullptr;
    auto* buttons = categoryDialogButtons(l10n, prefix, l10n.add(), QStringLiteral("submit"), content, cancel, add);
    v->addSpacing(6);
    v->addLayout(buttons);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { submit(); });

    // Set before refreshTypeSection below, which ends in fitHeight; that does nothing while
    // m_content is null.
    m_content = content;
    // At most 400 wide, 16 from the window's sides.
    const QWidget* window = parent ? parent->window() : nullptr;
    // A 380 wide window gives 380 - 32 = 348. A 300 wide one gives 268, which the next step raises
    // to 280, so on very narrow windows the side margins give way to the minimum width.
    const int width = window ? std::min(400, window->width() - 32) : 400;
    setFixedWidth(std::max(280, width));
    content->setFixedWidth(std::max(280, width));
    refreshTypeSection();
    // Focus waits for the next turn of the event loop, by when the caller has opened the dialog.
    QTimer::singleShot(0, m_name, [name = QPointer<QLineEdit>(m_name)] {
        if (name)
            name->setFocus();
    });
}

void AddCategoryDialog::chooseType(CategoryType type)
{
    m_type = type;
    // The rules decide from the new type, the present sector and the current sector list which
    // sector applies now, so this can replace what the user picked earlier.
    m_sectorId = catalog::CategoryRules::sectorAfterTypeChoice(type, m_sectorId, m_state.productionSectors());
    refreshTypeSection();
}

// Brings chips, sector block and height in line with m_type and m_sectorId. It needs every widget
// built, so the constructor calls it near its end.
void AddCategoryDialog::refreshTypeSection()
{
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(kCategoryTypeChoices[i].type == m_type);
    m_sectorBox->setVisible(m_type != CategoryType::adicional);
    // The list is refilled from the state each time, so it shows the sectors as they are now and
    // selects the id that the type choice may just have changed.
    fillCategorySectors(m_sector, catalog::CategoryRules::sectorEntries(m_state.productionSectors()), m_sectorId, m_l10n);
    // Must follow the visibility change, because the sector block's height counts only while it is
    // shown.
    fitHeight();
}

// As tall as the fields (the sector block comes and goes with the type), at most 85 % of the window's height.
void AddCategoryDialog::fitHeight()
{
    if (!m_content)
        return;
    // Makes the layout take in a block just shown or hidden; otherwise the size hint could still
    // be the old one.
    m_content->layout()->activate();
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const int wanted = m_content->layout()->sizeHint().height() + 4;
    const int most = window ? int(window->height() * 0.85) : wanted;
    // In a 600 high window the limit is 510, so fields wanting 560 are cut to 510 and scroll. In a
    // 200 high window the limit of 170 is raised to 200. That floor applies to the limit only:
    // content wanting 180 still gets 180.
    setFixedHeight(std::min(wanted, std::max(200, most)));
}

// A name of blanks only leaves the dialog open without a message. Otherwise the action is called
// first and the dialog accepts straight after, without learning whether the category was stored.
void AddCategoryDialog::submit()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return;
    if (m_onAdd)
        m_onAdd(name, m_type, m_sectorId);
    accept();
}

// The category is moved into m_category, so the type, sector and link check read the member and
// not the emptied parameter. Members are initialised in the order they are declared, so m_category
// has to be declared before those three.
EditCategoryDialog::EditCategoryDialog(AppState& state, const AppLocalizations& l10n, Category category, QWidget* parent)
    : RoundedDialog(Frame{16}, parent), m_state(state), m_l10n(l10n), m_category(std::move(category)),
      m_type(m_category.type), m_sectorId(m_category.effectiveProductionSectorId()),
      m_linked(catalog::CategoryRules::hasLinkedProducts(state.products(), m_category.id))
{
    setObjectName(QStringLiteral("category-edit-dialog"));
    setModal(true);
    setFixedWidth(440);
    const QString prefix = QStringLiteral("category-edit-");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 22, 24, 18);
    v->setSpacing(10);
    auto* title = new QLabel(l10n.editCategory(), this);
    title->setProperty(textRole::property, textRole::title);
    v->addWidget(title);
    auto* nameLabel = new QLabel(l10n.categoryNameLabel(), this);
    nameLabel->setProperty(textRole::property, textRole::subtitle);
    v->addWidget(nameLabel);
    m_name = categoryNameField(l10n, prefix + QStringLiteral("name"), this);
    // setText doesn't emit textEdited, so the stored name appears unchanged until the user types.
    m_name->setText(m_category.name);
    // Each word starts in capitals while typing.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        QString out = text;
        // Only the first letter of a word is touched, and only if it is lower case: "hot dog"
        // becomes "Hot Dog", while "hOT" becomes "HOT".
        for (int i = 0; i < out.size(); ++i)
            if ((i == 0 || out[i - 1].isSpace()) && out[i].isLower())
                out[i] = out[i].toUpper();
        if (out != text) {
            // setText moves the caret to the end, so it is saved and put back. Letters are
            // replaced one for one, so the old position still points to the same place, and
            // editing in the middle of a name works.
            const int caret = m_name->cursorPosition();
            m_name->setText(out);
            m_name->setCursorPosition(caret);
        }
    });
    v->addWidget(m_name);

    auto* typeHeading = new QLabel(l10n.categoryTypeLabel(), this);
    typeHeading->setProperty(textRole::property, textRole::subtitle);
    v->addWidget(typeHeading);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (const auto& choice : kCategoryTypeChoices) {
        auto* segment = new QPushButton(makeIcon(choice.icon, theme::onSurface, 18), categoryTypeText(l10n, choice.type), this);
        segment->setObjectName(prefix + QStringLiteral("type-") + categoryTypeKey(choice.type));
        segment->setCheckable(true);
        segment->setMinimumHeight(38);
        // A category that has products keeps its type: all segments are disabled and a line below
        // them says why.
        segment->setEnabled(!m_linked);
        // Taken before the append, so it is this segment's own position: 0 rounds the left
        // corners, the last one the right corners, and the middle one stays square.
        const int index = int(m_segments.size());
        const QString corners = index == 0 ? QStringLiteral("border-top-left-radius: 8px; border-bottom-left-radius: 8px;")
                                : index == int(std::size(kCategoryTypeChoices)) - 1
                                    ? QStringLiteral("border-top-right-radius: 8px; border-bottom-right-radius: 8px;")
                                    : QString();
        segment->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 0;"
                                              " padding: 0 10px; font-weight: 600; %4 }"
                                              "QPushButton:checked { background: #FBE3D9; color: %3; border-color: %3; }"
                                              "QPushButton:disabled { color: #9E9E9E; }")
                                   .arg(theme::onSurface.name(), theme::border.name(), theme::primary.name(), corners));
        connect(segment, &QPushButton::clicked, this, [this, type = choice.type] { chooseType(type); });
        m_segments.append(segment);
        segments->addWidget(segment, 1);
    }
    v->addLayout(segments);
    if (m_linked) {
        auto* locked = new QLabel(l10n.categoryTypeCannotChange(), this);
        locked->setObjectName(prefix + QStringLiteral("locked"));
        locked->setWordWrap(true);
        locked->setStyleSheet(QStringLiteral("color: #E65100; font-size: 12px;"));
        v->addWidget(locked);
    }
    m_sectorBox = categorySectorBlock(l10n, m_sector, prefix, this);
    followSectorChoice(m_sector, this, m_sectorId);
    v->addWidget(m_sectorBox);

    QPushButton* cancel = nullptr;
    QPushButton* saveButton = nullptr;
    auto* buttons = categoryDialogButtons(l10n, prefix, l10n.save(), QStringLiteral("save"), this, cancel, saveButton);
    v->addSpacing(6);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, [this] { startDetached(save(), "[EditCategoryDialog] save"); });
    // Runs once the segments and sector block exist, and sets their first state from the category.
    refresh();
    QTimer::singleShot(0, m_name, [name = QPointer<QLineEdit>(m_name)] {
        if (name)
            name->setFocus();
    });
}

// Unlike the add dialog, this leaves the sector id alone. The type's effect on the sector is
// worked out in save, so switching type back and forth keeps the earlier choice.
void EditCategoryDialog::chooseType(CategoryType type)
{
    m_type = type;
    refresh();
}

void EditCategoryDialog::refresh()
{
    // A click has already toggled the checkable segment by itself, so every one is set again from
    // m_type. This leaves the chosen segment checked even when it was clicked a second time.
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(kCategoryTypeChoices[i].type == m_type);
    m_sectorBox->setVisible(m_type != CategoryType::adicional);
    fillCategorySectors(m_sector, catalog::CategoryRules::sectorEntries(m_state.productionSectors(), m_sectorId), m_sectorId, m_l10n);
    adjustSize();
}

// Validates the name, awaits the catalog update, then either closes with a message on the parent
// or stays open with the error. m_saving ignores further presses during the wait, since the save
// button stays enabled.
QCoro::Task<> EditCategoryDialog::save()
{
    if (m_saving)
        co_return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        showSnackbar(this, SnackbarRequest(m_l10n.nameCannotBeEmpty()).withTone(SnackbarTone::orange));
        co_return;
    }
    // The destination and sector are derived together from the type and the chosen id, before the
    // wait, so both belong to the same choice.
    const auto routing = catalog::CategoryRules::routingFor(m_type, m_sectorId);
    // Everything needed after the wait is held in the coroutine's own locals, because the dialog
    // may be gone by then: a guarded pointer to it, one to its parent, and a direct reference to
    // the texts that doesn't go through a member.
    QPointer<EditCategoryDialog> self(this);
    QPointer<QWidget> anchor(parentWidget());
    const AppLocalizations& l10n = m_l10n;
    m_saving = true;
    std::optional<QString> failure;
    try {
        auto updating = m_state.catalog().updateCategory(m_category.id, name, routing.destination, routing.sectorId, m_type);
        co_await std::move(updating);
    } catch (const std::exception& error) {
        // The message is only stored here, so that success and failure both pass the check below
        // before touching the dialog.
        failure = catalog::ProductFormSave::readErrorMessage(error);
    }
    if (!self)
        co_return;
    // Lets the user try again after a failure, with the entered values still in the fields.
    m_saving = false;
    if (failure) {
        showSnackbar(this, SnackbarRequest(*failure).withTone(SnackbarTone::red));
        co_return;
    }
    accept();
    // The success message goes on the parent because the dialog is closing, and is skipped if the
    // parent has gone.
    if (anchor)
        showSnackbar(anchor, SnackbarRequest(l10n.categoryUpdated(name)).withTone(SnackbarTone::green));
}

// Returns at once, as open() doesn't wait for an answer. The dialog deletes itself when closed, so
// a caller must not keep the returned pointer beyond that.
AddCategoryDialog* showAddCategoryDialog(QWidget* parent, AppState& state, const AppLocalizations& l10n,
                                         AddCategoryDialog::AddAction onAdd)
{
    auto* dialog = new AddCategoryDialog(state, l10n, std::move(onAdd), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

EditCategoryDialog* showEditCategoryDialog(QWidget* parent, AppState& state, const AppLocalizations& l10n,
                                           const Category& category)
{
    // The dialog gets its own copy of the category, so later changes to the caller's object don't
    // reach the open form.
    auto* dialog = new EditCategoryDialog(state, l10n, category, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// The returned action refers to the state, which must outlive it. The print destination is derived
// from the sector id, so the two passed on agree.
AddCategoryDialog::AddAction catalogAddCategoryAction(AppState& state)
{
    return [&state](QString name, CategoryType type, QString sectorId) {
        const auto destination = productionPrintDestinationFromStorage(sectorId);
        // Runs detached because the dialog closes right after the call and no longer waits for a
        // result.
        startDetached(state.catalog().addCategory(name, destination, sectorId, type), "[Catalog] add category");
    };
}

} // namespace mesavo::ui
