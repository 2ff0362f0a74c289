// Text whose style carries a fixed list of colour-emoji fallback fonts, so emoji in option names,
// cards and tiles are drawn in colour on every platform. `EmojiText::style` builds the same style
// for text drawn elsewhere. Values left out (colour, weight, line height, letter spacing) keep the
// inherited ones: the widget's palette and font.
//
// The text is always plain text (it often comes from the user).
//
// Threading: UI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

namespace vaylo {

struct TextShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
    bool operator==(const TextShadow&) const = default;
};

struct EmojiTextStyle {
    std::optional<QColor> color;
    std::optional<QFont::Weight> weight;
    std::optional<double> size;
    std::optional<double> height;  // line height as a multiple of the font size
    std::optional<double> letterSpacing;
    std::vector<TextShadow> shadows;
    QStringList fontFamilyFallback;

    // `inherited` with this style's size, weight and letter spacing, and the fallback fonts after
    // its own family.
    QFont font(const QFont& inherited) const;
    // The colour to draw with: the style's, else `inherited`.
    QColor colorOr(const QColor& inherited) const { return color.value_or(inherited); }
    bool operator==(const EmojiTextStyle&) const = default;
};

class EmojiText : public QWidget {
    Q_OBJECT
public:
    static const QStringList& fallbackFonts();

    static EmojiTextStyle style(std::optional<QColor> color, std::optional<QFont::Weight> weight,
                                std::optional<double> size,
                                std::optional<double> height = std::nullopt,
                                std::optional<double> letterSpacing = std::nullopt,
                                std::vector<TextShadow> shadows = {});

    EmojiText(QString text, double size, std::optional<QColor> color = std::nullopt,
              std::optional<QFont::Weight> weight = std::nullopt,
              std::optional<double> height = std::nullopt,
              std::optional<double> letterSpacing = std::nullopt,
              std::vector<TextShadow> shadows = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    const EmojiTextStyle& textStyle() const { return m_style; }
    void setTextStyle(EmojiTextStyle style);

    // The font and colour the text is drawn with (inherited values filled in).
    QFont effectiveFont() const { return m_style.font(font()); }
    QColor effectiveColor() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QString text;
        double y;
    };
    std::vector<Line> layoutLines(double width, double* height, double* naturalWidth) const;
    double lineAdvance(const QFont& font) const;

    QString m_text;
    EmojiTextStyle m_style;
};

}  // namespace vaylo
