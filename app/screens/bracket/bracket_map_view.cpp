/*
 * Lays out and paints a bracket map as columns of name slots, and wraps it in a scroll area that
 * keeps the point of interest in view. BracketMapView takes everything from its BracketMapContent:
 * column count and titles come from BracketModel, each column halves the slots of the one before,
 * and each slot's state picks its colours. contentSize sizes the map for a viewport, and slotRect
 * places slots in the map's actual size, so both must use the same Metrics. BracketMapArea resizes
 * the map to contentSize on each resize, then scrolls to focusRect.
 */
#include "app/screens/bracket/bracket_map_view.h"

#include "app/screens/bracket/bracket_model.h"
#include "app/shell/material_colors.h"
#include "app/widgets/clamped_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace vaylo {
namespace {

using namespace material;

struct Metrics {
    // Margin around the map, gap between columns, minimum column width, header height and the gap
    // below it, the slot height and slot gap used to work out the needed height, and the most text
    // lines per slot.
    double margin, gap, minColumn, header, headerGap, slot, slotGap;
    int lines;
};

Metrics metricsFor(bool compact) {
    // Compact maps shrink every measure and allow two lines per name instead of four.
    if (compact)
        return {8, 6, 76, 17, 5, 19, 4, 2};
    return {10, 8, 82, 19, 7, 21, 6, 4};
}

}  // namespace

BracketMapView::BracketMapView(BracketMapContent content, QWidget* parent)
    : QWidget(parent), m_content(std::move(content)) {
    setAccessibleName(QStringLiteral("Bracket map"));
}

int BracketMapView::columnCount() const {
    return BracketModel::columnCount(m_content.entrants);
}

QString BracketMapView::columnTitle(int column) const {
    return BracketModel::columnTitle(column, columnCount());
}

int BracketMapView::slotCount(int column) const {
    // The first column has one slot per entrant, and each later column halves that, never going
    // below one: 8 entrants give 8, 4, 2 and 1.
    return std::max(1, m_content.entrants >> column);
}

QString BracketMapView::slotName(int column, int slot) const {
    // Columns past the recorded rounds, and slots past a round's list (QList::value gives an empty
    // string), read as empty.
    if (column >= m_content.rounds.size())
        return {};
    return m_content.rounds[column].value(slot);
}

BracketSlotState BracketMapView::slotState(int column, int slot) const {
    const QString name = slotName(column, slot);
    if (name.isEmpty())
        return BracketSlotState::empty;
    // A name equal to the champion's counts as champion in every column it reaches, and that is
    // checked before the current match. Current applies only when both currentRound and
    // currentMatch are set.
    if (m_content.champion && name == *m_content.champion)
        return BracketSlotState::champion;
    // currentMatch is the upper slot of the pair: with currentMatch 2 in column 1, that column's
    // slots 2 and 3 are current.
    if (m_content.currentRound && m_content.currentMatch && column == *m_content.currentRound &&
        (slot == *m_content.currentMatch || slot == *m_content.currentMatch + 1))
        return BracketSlotState::current;
    return BracketSlotState::filled;
}

QSize BracketMapView::contentSize(QSize available) const {
    const Metrics m = metricsFor(m_content.compact);
    const int columns = columnCount();
    const double innerWidth = available.width() - 2 * m.margin;
    // Columns share the inner width but never go below minColumn; past that the map grows wider
    // than the viewport and scrolls across. Example, compact with 4 columns in 300 px: (300 - 16 -
    // 18) / 4 = 66.5 is below 76, so the width is 4 * 76 + 18 + 16 = 338.
    const double columnWidth =
        std::max(m.minColumn, (innerWidth - (columns - 1) * m.gap) / columns);
    const int n = std::max(1, m_content.entrants);
    const double innerHeight = available.height() - 2 * m.margin;
    // The first column needs the most height. For 8 compact entrants that is 17 + 5 + 8 * 19 + 7 *
    // 4 = 202, so a taller viewport gives the extra height to the slots and a shorter one makes
    // the map scroll.
    const double needed = m.header + m.headerGap + n * m.slot + (n - 1) * m.slotGap;
    const double height = std::max(innerHeight, needed);
    return QSize(
        static_cast<int>(std::ceil(columns * columnWidth + (columns - 1) * m.gap + 2 * m.margin)),
        static_cast<int>(std::ceil(height + 2 * m.margin)));
}

QRectF BracketMapView::slotRect(int column, int slot) const {
    const Metrics m = metricsFor(m_content.compact);
    const int columns = columnCount();
    const double columnWidth =
        std::max(m.minColumn, (width() - 2 * m.margin - (columns - 1) * m.gap) / columns);
    const double innerHeight = height() - 2 * m.margin;
    const int slotTotal = slotCount(column);
    const double top = m.margin + m.header + m.headerGap;
    // Every column spreads its slots over the same height, so slots grow as columns thin out; a
    // last column with one slot spans the whole height below the header.
    const double slotHeight =
        (innerHeight - m.header - m.headerGap - (slotTotal - 1) * m.slotGap) / slotTotal;
    return QRectF(m.margin + column * (columnWidth + m.gap), top + slot * (slotHeight + m.slotGap),
                  columnWidth, slotHeight);
}

QRectF BracketMapView::focusRect() const {
    // The current match takes precedence when it is in range: the rectangle covers its slot and,
    // when one exists, the slot below.
    if (m_content.currentRound && m_content.currentMatch) {
        const int column = *m_content.currentRound;
        const int slot = *m_content.currentMatch;
        if (column >= 0 && column < columnCount() && slot >= 0 && slot < slotCount(column)) {
            QRectF match = slotRect(column, slot);
            if (slot + 1 < slotCount(column))
                match = match.united(slotRect(column, slot + 1));
            return match;
        }
    }
    // With neither a valid current match nor a champion, the rectangle is empty and scrollToFocus
    // leaves the bars where they are.
    if (!m_content.champion)
        return {};
    // The path's slots grow column by column (the last one is the whole height), so its
    // first-round slot says where to look; across, the path takes every column it reached.
    QRectF across;
    QRectF first;
    for (int c = 0; c < columnCount(); ++c) {
        for (int s = 0; s < slotCount(c); ++s) {
            if (slotState(c, s) != BracketSlotState::champion)
                continue;
            const QRectF slot = slotRect(c, s);
            // Columns are scanned from 0, so first is the champion's slot in the earliest column
            // it appears in.
            if (first.isNull())
                first = slot;
            across = across.isNull() ? slot : across.united(slot);
        }
    }
    if (first.isNull())
        return {};
    return QRectF(across.left(), first.top(), across.width(), first.height());
}

void BracketMapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Metrics m = metricsFor(m_content.compact);
    const int columns = columnCount();
    const double innerWidth = width() - 2 * m.margin;
    const double columnWidth =
        std::max(m.minColumn, (innerWidth - (columns - 1) * m.gap) / columns);

    QFont headerFont = font();
    headerFont.setPixelSize(m_content.compact ? 11 : 12);
    headerFont.setWeight(QFont::Black);
    QFont slotFont = font();
    slotFont.setPixelSize(m_content.compact ? 11 : 12);

    for (int c = 0; c < columns; ++c) {
        const double x = m.margin + c * (columnWidth + m.gap);
        p.setFont(headerFont);
        p.setPen(color(0xFFFFFFFF, 0.7));
        p.drawText(QRectF(x, m.margin, columnWidth, m.header), Qt::AlignCenter, columnTitle(c));
        const int slotTotal = slotCount(c);
        for (int s = 0; s < slotTotal; ++s) {
            const QRectF box = slotRect(c, s);
            const BracketSlotState state = slotState(c, s);
            QColor fill;
            QColor border;
            QColor text = Qt::white;
            bool bold = false;
            switch (state) {
                case BracketSlotState::champion:
                    fill = color(amber, 0.22);
                    border = color(amber);
                    text = color(amber300);
                    bold = true;
                    break;
                case BracketSlotState::current:
                    fill = color(deepOrangeAccent, 0.22);
                    border = color(deepOrangeAccent);
                    bold = true;
                    break;
                case BracketSlotState::filled:
                    fill = color(0xFFFFFFFF, 0.08);
                    border = color(0xFFFFFFFF, 0.14);
                    text = color(0xFFFFFFFF, 0.85);
                    break;
                case BracketSlotState::empty:
                    fill = color(0xFFFFFFFF, 0.04);
                    border = color(0xFFFFFFFF, 0.07);
                    break;
            }
            p.setPen(QPen(border, 1));
            p.setBrush(fill);
            p.drawRoundedRect(box, 6, 6);
            const QString name = slotName(c, s);
            if (name.isEmpty())
                continue;
            QFont f = slotFont;
            f.setWeight(bold ? QFont::Bold : QFont::Normal);
            p.setFont(f);
            p.setPen(text);
            const QFontMetricsF fm(f);
            // How many lines the slot's height holds, at least one, also capped by the Metrics
            // limit. With a line spacing of 14 px, a 19 px slot fits (19 - 2) / 14 = 1 line.
            const int fit = std::max(1, static_cast<int>((box.height() - 2) / fm.lineSpacing()));
            const QStringList lines =
                ClampedText::clampLines(name, f, box.width() - 8, std::min(m.lines, fit));
            const double blockHeight = lines.size() * fm.lineSpacing();
            double y = box.center().y() - blockHeight / 2;
            for (const QString& line : lines) {
                p.drawText(QRectF(box.left() + 4, y, box.width() - 8, fm.lineSpacing()),
                           Qt::AlignCenter, line);
                y += fm.lineSpacing();
            }
        }
    }
}

BracketMapArea::BracketMapArea(BracketMapContent content, QWidget* parent)
    : QScrollArea(parent), m_map(new BracketMapView(std::move(content))) {
    setFrameShape(QFrame::NoFrame);
    // The map is not stretched to the viewport; resizeEvent sizes it from contentSize, so it can
    // be larger and scroll.
    setWidgetResizable(false);
    setStyleSheet(
        QStringLiteral("QScrollArea { background: rgba(0,0,0,60); border-radius: 14px; }"
                       "QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The viewport is left unfilled so the area's rounded, tinted background shows through.
    viewport()->setAutoFillBackground(false);
    setWidget(m_map);
}

void BracketMapArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The resize must come first, since focusRect reads slot rectangles from the map's new size.
    m_map->resize(m_map->contentSize(viewport()->size()));
    scrollToFocus();
}

void BracketMapArea::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // The scroll ranges of a map laid out while hidden are known only now.
    QTimer::singleShot(0, this, &BracketMapArea::scrollToFocus);
}

void BracketMapArea::scrollToFocus() {
    const QRectF target = m_map->focusRect();
    if (target.isEmpty())
        return;
    // Centred where it fits; where it is longer than the box, from its start.
    const auto place = [](QScrollBar* bar, double from, double to, int page) {
        const double span = to - from;
        // A 100 px target at 400 in a 300 px page starts at 400 - 100 = 300, which puts it in the
        // middle; a 500 px target starts at its own top.
        const double start = span <= page ? from - (page - span) / 2 : from;
        bar->setValue(static_cast<int>(std::lround(start)));  // the bar clamps to its range
    };
    place(horizontalScrollBar(), target.left(), target.right(), viewport()->width());
    place(verticalScrollBar(), target.top(), target.bottom(), viewport()->height());
}

}  // namespace vaylo
