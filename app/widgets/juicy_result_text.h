// The big result headline (HEADS, a dice total, the wheel's winner). Its font size is fitted to
// the available width, from `maxFontSize` down to 11 in steps of 1, and whenever the text changes
// the new text springs in (520 ms: fades in and grows from 0.55 along elastic-out) while the old
// one fades out and shrinks along ease-in. Under reduced motion texts swap at once. An empty text
// shows nothing (and a text going away still animates out).
//
// The text is drawn as plain text, white, weight 900, centred, at most `maxLines` lines with an
// ellipsis, over a glow in `glowColor` and a small dark drop shadow.
//
// Threading: UI thread only. The animation stops when the widget is destroyed.
#pragma once

#include "toolkit/ui/animation_controller.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace vaylo {

class JuicyResultText : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinFontSize = 11;
    static constexpr std::chrono::milliseconds kSwapDuration{520};

    JuicyResultText(std::optional<QString> text, QColor glowColor, double maxFontSize, int maxLines,
                    QWidget* parent = nullptr);
    ~JuicyResultText() override;

    // A different text (or going from text to none and back) replays the swap.
    void setText(std::optional<QString> text);
    void setGlowColor(const QColor& color);
    void setMaxFontSize(double size);

    // The key of what is shown: the text itself, or "empty-result" for none.
    QString currentKey() const { return m_current.key; }
    // The text on its way out during a swap, or an empty string.
    QString outgoingKey() const { return m_outgoing ? m_outgoing->key : QString(); }
    bool isSwapping() const { return m_controller->isAnimating(); }
    // Scale and opacity of the incoming and outgoing texts at this moment of the swap.
    double incomingScale() const;
    double incomingOpacity() const;
    double outgoingScale() const;
    double outgoingOpacity() const;
    // The size the current text is drawn at for the widget's width.
    double fittedFontSize() const;

    static QFont headlineFont(double size, const QFont& base = QFont());
    // Largest size from maxFontSize down (steps of 1, at least 11) at which `text` fits
    // `availableWidth`: on one line with 4 pixels to spare, or in at most maxLines lines.
    static double fitFontSize(const QString& text, double availableWidth, double maxFontSize,
                              int maxLines, const QFont& base = QFont());

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Shown {
        QString key;
        QString text;   // empty: nothing drawn
        QPixmap cache;  // rendered at the widget's size, dropped on changes
    };
    static QString keyFor(const std::optional<QString>& text);
    void renderInto(Shown& shown) const;
    void paintShown(QPainter& p, Shown& shown, double scale, double opacity);
    void refreshTexts();
    QStringList layoutLines(const QString& text, double size, double width, double* height) const;

    QColor m_glow;
    double m_maxFontSize;
    int m_maxLines;
    Shown m_current;
    std::optional<Shown> m_outgoing;
    AnimationController* m_controller;
};

}  // namespace vaylo
