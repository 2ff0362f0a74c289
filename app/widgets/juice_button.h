// The main call-to-action button of a screen: a pill with a gradient rim over a dark inner pill
// holding a white icon and a one-line label. While held it shrinks to 0.94 (90 ms, ease-out) and
// grows back on release; the action runs on release. Without an action the button is inert: it
// ignores touches, its glow is dimmer and the whole face is faded, so it reads as unavailable.
// Under the pointer an enabled button glows brighter and its inner pill lightens. Keyboard focus
// is shown by the navigator's focus ring. Reduced motion does not change the button.
//
// The glow around the pill needs room: kShadowMargin is reserved on every side.
//
// Threading: UI thread only.
#pragma once

#include "app/widgets/animated_value.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <vector>

namespace vaylo {

class JuiceButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kShadowMargin = 14;
    static constexpr double kPressedScale = 0.94;

    // `icon` is a Material icons code point (0: none). An empty `onPressed` makes it inert.
    JuiceButton(std::function<void()> onPressed, char32_t icon, QString label,
                std::vector<QColor> colors, QWidget* parent = nullptr);
    ~JuiceButton() override;

    void setOnPressed(std::function<void()> onPressed);
    void setIconGlyph(char32_t icon);
    // `shorter`: forms of the label that still tell it apart from its siblings, tried in order
    // before the label is cut with an ellipsis.
    void setLabel(const QString& label, const QStringList& shorter = {});
    void setColors(std::vector<QColor> colors);

    QString label() const { return m_label; }
    bool isPressedState() const { return m_pressed; }
    double currentScale() const { return m_scale->value(); }
    // The glow colour's opacity: 0.35 when enabled (0.6 under the pointer), 0.12 when inert.
    double glowOpacity() const;
    bool isHovered() const;
    // The first colour (white when none) and the rim gradient's stops.
    QColor firstColor() const;
    std::vector<QColor> rimColors() const;

    static QFont labelFont(const QFont& base = QFont());

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setPressedState(bool pressed);
    void invalidate();
    QPixmap renderFace() const;

    std::function<void()> m_onPressed;
    char32_t m_icon;
    QString m_label;
    QStringList m_shorter;
    std::vector<QColor> m_colors;
    bool m_pressed = false;
    AnimatedValue* m_scale;
    mutable QPixmap m_cache;
};

}  // namespace vaylo
