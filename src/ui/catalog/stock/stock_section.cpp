/*
 * Shows the stock settings as a column of controls filled from AppState and writes edits straight
 * back to it. The constructor subscribes to the state; a notification queues a rebuild, which
 * discards the old body and builds a new one from the current values. An edit thus travels from a
 * control to the state and comes back through the listener as fresh widgets, so no control here is
 * the owner of a setting. The switches apply as soon as they are toggled, while the floor fields
 * wait for Return.
 */
#include "catalog/stock/stock_section.h"

#include "catalog/stock_limits.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/product.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>

namespace mesavo::ui {

namespace stock_section_detail {

// Builds a line edit with its unit drawn inside it: the label is a child of the field, and a
// layout on the field itself pushes it to the right edge.
QLineEdit* stockFloorField(const QString& objectName, const QString& text, const QString& suffix, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    field->setMinimumHeight(40);
    field->setMaximumWidth(320);
    auto* unit = new QLabel(suffix, field);
    unit->setStyleSheet(QStringLiteral("color: #757575; padding-right: 10px;"));
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(unit);
    // Keeps typed text clear of the unit label, which lies over the last part of the field and
    // would otherwise cover long numbers.
    field->setTextMargins(0, 0, 36, 0);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 10px; padding: 0 10px; }")
                             .arg(theme::border.name()));
    return field;
}

// Stacks title, field and hint in one widget. The field may arrive with another parent; it is
// moved under the block, so it is deleted together with it.
QWidget* stockFloorBlock(const QString& label, QLineEdit* field, const QString& hint, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(4);
    auto* title = new QLabel(label, block);
    title->setProperty(textRole::property, textRole::subtitle);
    v->addWidget(title);
    field->setParent(block);
    v->addWidget(field);
    auto* line = new QLabel(hint, block);
    line->setProperty(textRole::property, textRole::caption);
    line->setWordWrap(true);
    v->addWidget(line);
    return block;
}

} // namespace stock_section_detail

using namespace stock_section_detail;

StockSection::StockSection(AppState& state, const AppLocalizations& l10n, QWidget* parent)
    : QFrame(parent), m_state(state), m_l10n(l10n)
{
    setObjectName(QStringLiteral("stock-section"));
    setStyleSheet(QStringLiteral("QFrame#stock-section { background: white; border: 1px solid %1; border-radius: 14px; }")
                      .arg(theme::border.name()));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 18, 20, 18);
    // The state may notify several times in a row. The first call sets m_queued and posts a
    // rebuild, later ones return early: three changes before the event loop runs again give one
    // rebuild. Posting also matters because a change often starts in a signal of a control inside
    // m_body, which must not be replaced while its handler is still running.
    m_listener = m_state.addListener([self = QPointer<StockSection>(this)] {
        if (!self || self->m_queued)
            return;
        self->m_queued = true;
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self)
                    return;
                // Cleared before rebuilding, so a change that arrives during the rebuild can queue
                // another one.
                self->m_queued = false;
                self->rebuild();
            },
            Qt::QueuedConnection);
    });
    rebuild();
}

// Ends the subscription made in the constructor, so the state keeps no callback for a destroyed
// section.
StockSection::~StockSection() { m_state.removeListener(m_listener); }

void StockSection::rebuild()
{
    // Hidden at once because deleteLater only frees it when control returns to the event loop;
    // until then it would stay visible beside the new body.
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto* v = new QVBoxLayout(m_body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(new IconLabel(MaterialIcon::inventory, 22, theme::primary, m_body));
    auto* title = new QLabel(m_l10n.stockSectionTitle(), m_body);
    title->setObjectName(QStringLiteral("stock-section-title"));
    title->setProperty(textRole::property, textRole::title);
    header->addWidget(title, 1);
    v->addLayout(header);
    auto* info = new QHBoxLayout;
    info->addWidget(new IconLabel(MaterialIcon::checkCircle, 16, theme::mutedText, m_body));
    auto* hint = new QLabel(m_l10n.stockControlHint(), m_body);
    hint->setProperty(textRole::property, textRole::caption);
    hint->setWordWrap(true);
    info->addWidget(hint, 1);
    v->addLayout(info);
    auto* control = new QCheckBox(m_l10n.uiControleEstoque(), m_body);
    control->setObjectName(QStringLiteral("stock-section-control"));
    // Set before the connect below, so filling in the current value does not count as a user
    // toggle and is not written back to the state. The negative-stock switch keeps the same order.
    control->setChecked(m_state.enableStockControl());
    connect(control, &QCheckBox::toggled, this, [this](bool on) { m_state.toggleGlobalStockControl(on); });
    v->addWidget(control);
    if (m_state.enableStockControl()) {
        auto* box = new QFrame(m_body);
        box->setObjectName(QStringLiteral("stock-section-details"));
        box->setStyleSheet(QStringLiteral("QFrame#stock-section-details { background: %1; border-radius: 12px; }")
                               .arg(theme::pageBackground.name()));
        auto* b = new QVBoxLayout(box);
        b->setContentsMargins(14, 12, 14, 12);
        b->setSpacing(8);
        auto* negative = new QCheckBox(m_l10n.allowNegativeStock(), box);
        negative->setObjectName(QStringLiteral("stock-section-negative"));
        negative->setChecked(m_state.allowNegativeStock());
        connect(negative, &QCheckBox::toggled, this, [this](bool on) { m_state.toggleAllowNegativeStock(on); });
        b->addWidget(negative);
        auto* line = new QLabel(m_l10n.uiContinuaVendendoMesmoZerado(), box);
        line->setProperty(textRole::property, textRole::caption);
        line->setContentsMargins(26, 0, 0, 0);
        b->addWidget(line);
        if (m_state.allowNegativeStock()) {
            auto* unit = stockFloorField(QStringLiteral("stock-section-unit"), QString::number(m_state.minNegativeStock()),
                                         QStringLiteral("un"), box);
            // Admits an optional sign and digits, so "-50" can be typed and "5.5" cannot. An empty
            // text or a lone "-" also matches, which leaves the final decision to the parser on
            // Return.
            unit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?\\d*")), unit));
            // A text the parser turns down leaves the stored floor as it was, and the field keeps
            // what was typed.
            connect(unit, &QLineEdit::returnPressed, this, [this, unit] {
                if (const auto value = catalog::StockLimits::parseNegativeIntLimit(unit->text()))
                    m_state.setMinNegativeStock(*value);
            });
            b->addWidget(stockFloorBlock(m_l10n.uiLimiteNegativoUnidade(), unit,
                                         m_l10n.uiEx50PermiteVenderAte50UnidadesAbaixoZero(), box));
            auto* weight = stockFloorField(QStringLiteral("stock-section-weight"),
                                           catalog::StockLimits::weightFloorFieldText(m_state.minNegativeWeightStock(), m_l10n),
                                           QStringLiteral("kg"), box);
            // The text is read as kilograms, matching the suffix, while the stored floor is the
            // same value the summary formats from grams.
            connect(weight, &QLineEdit::returnPressed, this, [this, weight] {
                if (const auto value = catalog::StockLimits::parseNegativeKgLimit(weight->text()))
                    m_state.setMinNegativeWeightStock(*value);
            });
            b->addWidget(stockFloorBlock(m_l10n.uiLimiteNegativoPeso(), weight, m_l10n.uiEx1PermiteVenderAte1KgAbaixoZero(), box));
            // Built from the stored floors and not from the fields, so it shows the limits in
            // force while a new one is still being typed.
            auto* summary = new QLabel(m_l10n.uiPesoAtualUnidadeAtualUn(formatWeightStockGrams(m_state.minNegativeWeightStock(), m_l10n),
                                                                        QString::number(m_state.minNegativeStock())),
                                       box);
            summary->setObjectName(QStringLiteral("stock-section-summary"));
            summary->setStyleSheet(QStringLiteral("color: #757575;"));
            b->addWidget(summary);
        }
        v->addWidget(box);
    }
    m_layout->addWidget(m_body);
}

} // namespace mesavo::ui
