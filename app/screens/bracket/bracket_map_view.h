// The tournament map: one column per round (R1, R2, ..., Final, Winner), n, n/2, ..., 1 slots,
// the names each round reached, the current match marked in deep orange and the champion's path
// in amber. The whole map is painted by this widget; its minimum size is the content size, so a
// scroll area around it scrolls when the content is larger than the box.
//
// Threading: UI thread only.
#pragma once

#include <QList>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace vaylo {

struct BracketMapContent {
    QList<QStringList> rounds;
    int entrants = 0;
    std::optional<int> currentRound;  // index from 0
    std::optional<int> currentMatch;  // index of the first contestant of the match
    std::optional<QString> champion;
    bool compact = false;
};

enum class BracketSlotState { empty, filled, current, champion };

class BracketMapView : public QWidget {
    Q_OBJECT
public:
    explicit BracketMapView(BracketMapContent content, QWidget* parent = nullptr);

    const BracketMapContent& content() const { return m_content; }

    int columnCount() const;
    QString columnTitle(int column) const;
    int slotCount(int column) const;
    // The name in a slot (empty when none) and its look.
    QString slotName(int column, int slot) const;
    BracketSlotState slotState(int column, int slot) const;

    // The content size for an inner box of `available` (the map's own minimum).
    QSize contentSize(QSize available) const;
    // Where a slot is drawn at the map's current size.
    QRectF slotRect(int column, int slot) const;
    // What the map is about now: the current match's two slots, or the champion's path (across
    // every column, at the height of its first-round slot). Empty when neither is shown.
    QRectF focusRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BracketMapContent m_content;
};

// The map in its box: scrolls both ways when the content is larger than the box, and brings the
// map's focus (the current match, or the champion's path) into view, centred where it fits.
class BracketMapArea : public QScrollArea {
    Q_OBJECT
public:
    explicit BracketMapArea(BracketMapContent content, QWidget* parent = nullptr);
    BracketMapView* map() const { return m_map; }
    void scrollToFocus();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    BracketMapView* m_map;
};

}  // namespace vaylo
