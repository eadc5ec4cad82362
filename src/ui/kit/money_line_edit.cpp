#include "kit/money_line_edit.h"

#include "models/currency_input.h"

#include <QFocusEvent>
#include <QTimer>

#include <algorithm>

namespace mesavo::ui {

namespace {

bool moneyFieldHasSignificantDigit(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
}

} // namespace

MoneyLineEdit::MoneyLineEdit(QString localeName, QString prefix, QWidget* parent)
    : QLineEdit(parent), m_localeName(std::move(localeName)), m_prefix(std::move(prefix))
{
    setInputMethodHints(Qt::ImhDigitsOnly);
    connect(this, &QLineEdit::textEdited, this, &MoneyLineEdit::reformat);
    // textChanged comes before textEdited: keep the text the edit started from.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_before = m_last;
        m_last = text;
    });
}

void MoneyLineEdit::setFormat(const QString& localeName, const QString& prefix)
{
    m_localeName = localeName;
    m_prefix = prefix;
}

void MoneyLineEdit::reformat(const QString& edited)
{
    const CurrencyInputFormatter formatter{m_localeName, m_prefix};
    auto value = formatter.formatEditUpdate({m_before, m_before.size()}, {edited, cursorPosition()});
    // Erasing the last significant digit empties the field: the zeros left ("R$ 0,0") would come back as
    // "R$ 0,00" and no backspace could ever clear it.
    if (edited.size() < m_before.size() && !moneyFieldHasSignificantDigit(edited))
        value = {QString(), 0};
    if (value.text != edited) {
        const QSignalBlocker quiet(this); // the reformatted text is no change of its own
        setText(value.text);
    }
    m_last = value.text;
    setCursorPosition(int(value.caret));
    Q_EMIT amountEdited(value.text);
}

qint64 MoneyLineEdit::cents() const
{
    QString digits;
    for (const QChar c : text())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

void MoneyLineEdit::setAmount(double amount)
{
    const QString formatted = formatCurrencyInputValueForLocale(amount, m_localeName, m_prefix);
    setText(formatted);
    setCursorPosition(int(formatted.size()));
    Q_EMIT amountEdited(formatted);
}

void MoneyLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The press that brought the focus would put the caret back; select after it.
    m_selectOnPress = event->reason() == Qt::MouseFocusReason;
    selectAllCurrencyText(*this);
}

void MoneyLineEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (m_selectOnPress) {
        m_selectOnPress = false;
        selectAllCurrencyText(*this);
    }
}

} // namespace mesavo::ui
