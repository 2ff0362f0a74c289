// A label of plain text whose lines break as wrapTextLines (text_wrap.h) breaks them: between
// words, and inside a word only when that word alone is wider than the label (a pasted link, a
// long name), so no word runs past the box. Its height at a width is the height of those lines,
// so a layout or a sheet sized from it holds every line it draws. A line break in the text is
// kept.
//
// It stays a QLabel for everything else: its text, alignment, font, colour, style sheet and
// accessible text are a label's. Its minimum width is that of its widest character, since any
// word can break; its preferred width is a word-wrapping label's. Word wrap is on from the start;
// turned off (setWordWrap(false), for a glyph), each line of the text is drawn as it stands.
//
// Threading: UI thread only.
#pragma once

#include <QLabel>
#include <QStringList>

namespace vaylo {

class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The lines drawn when the text has `width` pixels.
    QStringList linesFor(int width) const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the frame and margins take around the text, across and up and down.
    QSize chrome() const;
    // The height `lines` take one under the other in a box `width` wide.
    int textHeight(const QStringList& lines, int width) const;

    // The widest character of the text, for the text and font it was measured in.
    mutable QString m_measuredText;
    mutable QFont m_measuredFont;
    mutable int m_widestCharacter = 0;
};

}  // namespace vaylo
