// A line of guidance over a drawn 3D room (how to flip, throw or orbit): plain text in soft
// white on a dark translucent pill of its own that hugs the text. The room under it moves and
// may be anything from a dark floor to a lit white table; the pill is dark enough that the text
// reads on it over either.
//
// Threading: UI thread only.
#pragma once

#include <QColor>
#include <QLabel>

namespace vaylo {

class StageHint : public QLabel {
    Q_OBJECT
public:
    // The text and the pill at full opacity. Over pure white the pill shows as #474747 and the
    // text as #cccccc on it (5.7:1); over black, #b8b8b8 on black (10.6:1).
    static constexpr QRgb kInk = qRgba(255, 255, 255, 184);
    static constexpr QRgb kPill = qRgba(0, 0, 0, 184);
    // Room the pill takes around the text on each side.
    static constexpr int kPadX = 12;
    static constexpr int kPadY = 3;

    explicit StageHint(QWidget* parent = nullptr);

    // Fades the text and its pill together: 0 shows nothing, 1 the full hint.
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

    // Where the pill lies within the label: the text's box grown by the padding.
    QRect pillRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_opacity = 1.0;
};

}  // namespace vaylo
