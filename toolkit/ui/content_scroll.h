// The scrolling part of a sheet or dialog: as tall as its content at the width it is given, up
// and down only (the content wraps to the width), and ready to give up height so that whatever
// does not fit the window scrolls instead of being cut.
//
// The scroll bar is there exactly when the content at the area's whole width is taller than the
// area: it stands from the start beside content that scrolls, and never beside content that fits
// (which would narrow it, wrap a text once more and hide its last line behind a scroll).
#pragma once

#include <QScrollArea>

namespace vaylo {

class ContentScroll : public QScrollArea {
public:
    explicit ContentScroll(QWidget* content, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the scroll bar when the content overflows the area's whole width, hides it otherwise.
    void fitScrollBar();
};

}  // namespace vaylo
