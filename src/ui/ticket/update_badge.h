#pragma once

#include "kit/material_icon.h"
#include "models/change_notifier.h"
#include "models/garcom_update.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// How one kind of waiter update looks: a short label, an icon and an opaque colour.
struct UpdateBadgeConfig {
    QString label;
    MaterialIcon icon = MaterialIcon::info;
    QColor color;

    // Labels come from the catalogue of the locale asked, except the served check mark (the same
    // everywhere) and the payment's, the store's currency sign ("R$", else its code).
    static UpdateBadgeConfig getConfig(GarcomUpdateType type, const AppLocalizations& l10n);
};

// The colour of the badge that stands for several kinds at once.
inline const QColor kGenericUpdateBadgeColor{0xB9, 0x4C, 0x2D};

// A small capsule: a white icon (or a dot when there is none) and white bold text on a colour, with a
// soft glow of that colour. Its opacity is set by whoever animates it.
class UpdateCapsule : public QWidget {
    Q_OBJECT
public:
    explicit UpdateCapsule(QWidget* parent = nullptr);

    void setContent(std::optional<MaterialIcon> icon, const QString& text, const QColor& color);
    void setOpacity(double opacity);
    // Corner radius and the glow's reach; the row tag is squarer and flatter than the order badge.
    void setShape(int radius, int glow);

    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    std::optional<MaterialIcon> icon() const { return m_icon; }
    double opacity() const { return m_opacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<MaterialIcon> m_icon;
    QString m_text;
    QColor m_color;
    double m_opacity = 1.0;
    int m_radius = 8;
    int m_glow = 4;
};

// An endless pulse of a capsule's opacity between low and 1.0, each way over halfMs on an ease-in-out
// curve. With the animation switch off the capsule rests at 1.0.
class CapsulePulse : public QObject {
    Q_OBJECT
public:
    CapsulePulse(UpdateCapsule* capsule, double low, int halfMs);

    void setRunning(bool running);
    bool isRunning() const;

private:
    QPointer<UpdateCapsule> m_capsule;
    QVariantAnimation* m_animation;
    double m_low;
};

// The order-level badge of pending waiter updates: the one kind's icon and label (with " ×n" from two
// on), or, for several kinds, a dot and the generic label with the total. It pulses while shown, takes
// no space when the order has no updates, follows every change of the state, and a tap acknowledges
// the order's updates.
class UpdateBadge : public QWidget {
    Q_OBJECT
public:
    UpdateBadge(AppState& state, const AppLocalizations& l10n, QString orderId, QWidget* parent = nullptr);
    ~UpdateBadge() override;

    const QString& orderId() const { return m_orderId; }
    bool hasUpdates() const { return m_hasUpdates; }
    UpdateCapsule* capsule() const { return m_capsule; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Stays hidden, whoever shows it, while the order has no updates.
    void setVisible(bool visible) override;

    // Reads the order's updates again (the state's notifications do this by themselves).
    void refresh();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppState& m_state;
    const AppLocalizations& m_l10n;
    QString m_orderId;
    UpdateCapsule* m_capsule;
    CapsulePulse* m_pulse;
    bool m_hasUpdates = false;
    ChangeNotifier::ListenerId m_listener = 0;
};

} // namespace mesavo::ui
