// The scrolling part of a sheet or dialog: as tall as its content at the width it is given, up
// and down only (the content wraps to the width), and ready to give up height so that whatever
// does not fit the window scrolls instead of being cut.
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
};

}  // namespace vaylo
