// Plain text wrapped to at most `maxLines` lines; the last line ends with an ellipsis, cut at a
// character (grapheme) boundary, when the text is longer. The text is never read as markup.
//
// Lines break as `wrapTextLines` (toolkit/ui/text_wrap.h) breaks them: between words, and inside
// a word (at a grapheme boundary) only when it alone is wider than its line.
//
// Threading: UI thread only.
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace vaylo {

class ClampedText : public QWidget {
    Q_OBJECT
public:
    ClampedText(QString text, int maxLines, QColor color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Horizontal placement of each line (left by default).
    void setAlignment(Qt::Alignment alignment);
    // The lines drawn at `width`.
    QStringList linesFor(double width) const;

    // `text` in at most `maxLines` lines of `width` in `font`, the last one elided.
    static QStringList clampLines(const QString& text, const QFont& font, double width,
                                  int maxLines);
    // Whether every word of `text` fits on a line of `width` in `font` (no word has to break).
    static bool wordsFit(const QString& text, const QFont& font, double width);
    // The width of the widest word of `text` in `font`.
    static double widestWord(const QString& text, const QFont& font);
    // The first of `texts` (a label, then shorter forms of it that keep what tells it apart)
    // that fits on one line of `width` in `font`; when none does, the last one elided.
    static QString firstThatFits(const QStringList& texts, const QFont& font, double width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_maxLines;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

}  // namespace vaylo
