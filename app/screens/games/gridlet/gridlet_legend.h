// The Gridlet choice legend: one pill per symbol in value order, wrapping onto more lines. The
// selected cell's symbol and, once solved, the revealed choice are highlighted. Its height follows
// its width.
//
// Ownership: the board must outlive the legend (the page holds both). Threading: UI thread only.
#pragma once

#include "app/screens/games/gridlet/gridlet_board.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace vaylo {

class GridletLegend : public QWidget {
public:
    GridletLegend(const GridletBoard& board, QColor tertiary, QWidget* parent);

    // After every change of the board.
    void refresh();
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return int(layoutPills(w).second); }
    QSize sizeHint() const override { return {300, heightForWidth(width() > 0 ? width() : 300)}; }

protected:
    // The height follows the width: a new width that changes the rows re-runs the layout, so a
    // shrinking window never leaves the legend at the height of its old rows.
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    struct Pill {
        QRectF rect;
        QString text;
    };
    QFont pillFont(bool active) const;
    std::pair<std::vector<Pill>, double> layoutPills(int width) const;

    const GridletBoard& m_board;
    QColor m_tertiary;
};

}  // namespace vaylo
