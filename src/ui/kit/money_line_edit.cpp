#include "kit/money_line_edit.h"

#include "models/currency_input.h"

#include <QFocusEvent>
#include <QTimer>

namespace mesavo::ui {

MoneyLineEdit::MoneyLineEdit(QString localeName, QString prefix, QWidget* parent)
    : QLineEdit(parent), m_localeName(std::move(localeName)), m_prefix(std::move(prefix))
{
    setInputMethodHints(Qt::ImhDigitsOnly);
    connect(this, &QLineEdit::textEdited, this, &MoneyLineEdit::reformat);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_last = text; });
}

void MoneyLineEdit::setFormat(const QString& localeName, const QString& prefix)
{
    m_localeName = localeName;
    m_prefix = prefix;
}

void MoneyLineEdit::reformat(const QString& edited)
{
    const CurrencyInputFormatter formatter{m_localeName, m_prefix};
    const auto value = formatter.formatEditUpdate({m_last, m_last.size()}, {edited, cursorPosition()});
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
