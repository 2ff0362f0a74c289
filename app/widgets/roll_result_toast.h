// A small capsule that pops up with a short roll result over a board. A new text (even when only
// a number changed) replays the entrance: 180 ms, fading in linearly while growing from 0.88
// along ease-out-back; the old capsule leaves over 140 ms the same way back. No text: nothing,
// and no space taken. How long a text stays is up to the owner; the toast has no timer.
//
// It is a live region for accessibility (each new text is announced) and takes no pointer input.
//
// Threading: UI thread only. The animations stop when the toast is destroyed.
#pragma once

#include "toolkit/ui/animation_controller.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace vaylo {

class RollResultToast : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEnterDuration{180};
    static constexpr std::chrono::milliseconds kExitDuration{140};
    // Room kept around the capsule for its glow.
    static constexpr int kShadowMargin = 10;

    RollResultToast(std::optional<QString> text, QColor accentColor, QWidget* parent = nullptr);
    ~RollResultToast() override;

    void setText(std::optional<QString> text);
    void setAccentColor(const QColor& color);

    // The key of what is shown: the text, or "empty-roll-result".
    QString currentKey() const { return m_key; }
    QString leavingText() const { return m_leaving; }
    double enteringScale() const;
    double enteringOpacity() const;
    bool isEntering() const { return m_enter->isAnimating(); }
    bool isLeaving() const { return m_exit->isAnimating(); }

    static QFont textFont(const QFont& base = QFont());

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF capsuleSize(const QString& text) const;
    void paintCapsule(QPainter& p, const QString& text, double scale, double opacity);

    QString m_key;
    QString m_text;     // empty: no capsule
    QString m_leaving;  // the capsule on its way out
    QColor m_accent;
    AnimationController* m_enter;
    AnimationController* m_exit;
};

}  // namespace vaylo
