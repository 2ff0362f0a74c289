// The median colour of an image's pixels in a box, channel by channel: over a line of text most of
// the box is what lies under the glyphs, so this is the backdrop the text is read against.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <vector>

namespace vaylo::test {

inline QColor medianColor(const QImage& image, const QRect& box) {
    std::vector<int> r, g, b;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            r.push_back(qRed(p));
            g.push_back(qGreen(p));
            b.push_back(qBlue(p));
        }
    auto median = [](std::vector<int>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return QColor(median(r), median(g), median(b));
}

}  // namespace vaylo::test
