// Plain text wrapped to at most `maxLines` lines; the last line ends with an ellipsis, cut at a
// character (grapheme) boundary, when the text is longer. The text is never read as markup.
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
