#pragma once

#include "kit/material_icon.h"
#include "models/currency_format.h"
#include "reports/operator_performance.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QMouseEvent;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {
class BottomSheet;
}

// The operator report's pieces: the sort, the leaders, the hero, the ranking cards with their badges, the
// detail sheet and the initials. The screen that lays them out lives with the other report screens.
namespace mesavo::reports::operators {

enum class OperatorSortBy { revenue, ordersClosed, itemsServed, averageCloseTime };

struct OperatorHighlights {
    std::optional<OperatorPerformance> revenueLeader;
    std::optional<OperatorPerformance> closingsLeader;
    std::optional<OperatorPerformance> mostAgile;
};

struct OperatorPerformanceSummary {
    int operators = 0;
    double revenue = 0;
    int ordersClosed = 0;
    double averageCloseMinutes = 0; // weighted by orders closed
};

// A new list in the key's order; the given one is left as it was.
QList<OperatorPerformance> sortData(const QList<OperatorPerformance>& rows, OperatorSortBy sortBy);
// One pass in the given order; ties keep the earlier row.
OperatorHighlights buildHighlights(const QList<OperatorPerformance>& rows);
OperatorPerformanceSummary buildSummary(const QList<OperatorPerformance>& rows);
// "OP" for a blank name; one word: its first one or two characters; more: first and last word's first.
QString initialsFor(const QString& name);

// The primary panel with the team's three pills.
class OperatorHero : public QFrame {
    Q_OBJECT
public:
    OperatorHero(const AppLocalizations& l10n, const OperatorPerformanceSummary& summary, const CurrencyFormat& money,
                 QWidget* parent = nullptr);
    // New figures in the pills already shown.
    void setSummary(const OperatorPerformanceSummary& summary, const CurrencyFormat& money);

private:
    const AppLocalizations& m_l10n;
    QList<QLabel*> m_pills;
};

// A pill tinted with its colour at 8 %: icon and bold text in the colour.
QFrame* buildMiniBadge(const QColor& color, ui::MaterialIcon icon, const QString& text, QWidget* parent);
// "Top N": gold, steel, bronze for 1 to 3, else black at 87 %.
QFrame* buildRankingBadge(const AppLocalizations& l10n, int position, QWidget* parent);
QColor rankingColor(int position);
// The leader badges the row has, in the order revenue, closings, agility.
QList<QFrame*> buildHighlightBadges(const AppLocalizations& l10n, const OperatorPerformance& row,
                                    const OperatorHighlights& highlights, QWidget* parent);
// An icon, a small grey label and the bold value on a light background.
QFrame* buildStatPill(ui::MaterialIcon icon, const QString& label, const QString& value, QWidget* parent);

// The ranking card of one row; a click anywhere opens its detail.
class OperatorCard : public QFrame {
    Q_OBJECT
public:
    OperatorCard(const AppLocalizations& l10n, const OperatorPerformance& row, const CurrencyFormat& money,
                 const OperatorHighlights& highlights, int position, QWidget* parent = nullptr);
    bool isHighlighted() const { return m_position <= 3; }
    const OperatorPerformance& row() const { return m_row; }
    const OperatorHighlights& highlights() const { return m_highlights; }
    // Another row, or the same one's new figures, in the widgets already there; the badges are made again only
    // when the position or the leaders change.
    void setRow(const OperatorPerformance& row, const OperatorHighlights& highlights, int position);

Q_SIGNALS:
    void openRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const AppLocalizations& m_l10n;
    CurrencyFormat m_money;
    OperatorPerformance m_row;
    OperatorHighlights m_highlights;
    int m_position;
    std::optional<bool> m_styledTop;
    int m_badgeKey = -1;
    QWidget* m_badges;
    QLabel* m_name;
    QLabel* m_revenue;
    QList<QLabel*> m_stats;
};

// The detail of one operator: initials, revenue, badges and the three sections.
class OperatorDetail : public QWidget {
    Q_OBJECT
public:
    OperatorDetail(const AppLocalizations& l10n, const OperatorPerformance& row, const CurrencyFormat& money,
                   const OperatorHighlights& highlights, QWidget* parent = nullptr);
    // Closings per served item ("0.75"), or the no-base text.
    static QString ratio(int numerator, int denominator, const QString& noBase);
};

// Shows the detail in a sheet 0.72 of the window high, dragged between 0.45 and 0.92; done when it closes.
ui::BottomSheet* openDetail(QWidget* parent, const AppLocalizations& l10n, const OperatorPerformance& row,
                            const CurrencyFormat& money, const OperatorHighlights& highlights);

} // namespace mesavo::reports::operators
