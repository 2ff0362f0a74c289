/*
 * Paints the complete phase's readouts. DiceResultPanel shows the roll readouts in a grid whose
 * boxes come from resultGrid(width). QuestLog shows the run's log as wrapped lines inside a dark
 * rounded box. Both report height-for-width, so their layout gives them the height their width
 * needs, and both base sizeHint on a 360 px width. Each builds its accessible name once, in its
 * constructor, from the data it was given.
 */
#include "app/screens/games/rizoz_azaz/quest_results.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/rizoz_azaz/quest_paint.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vaylo::quest {

DiceResultPanel::DiceResultPanel(Rolls rolls, int threatDie, QWidget* parent)
    : QWidget(parent), m_rolls(std::move(rolls)), m_threatDie(threatDie) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QStringList texts;
    // The accessible name pairs each readout's label with its value, or with "-" when that roll is
    // missing.
    for (const Readout& r : readouts(m_threatDie))
        texts << r.label + QLatin1Char(' ') + valueText(r.key);
    setAccessibleName(texts.join(QStringLiteral(", ")));
}

QString DiceResultPanel::valueText(const std::string& key) const {
    const auto it = m_rolls.find(key);
    // A key with no roll shows "-", so an empty Rolls map still paints a full grid of readouts.
    return it == m_rolls.end() ? QStringLiteral("-") : QString::number(it->second);
}

int DiceResultPanel::heightForWidth(int width) const {
    const ResultGrid g = resultGrid(width);
    // The row count is ceil(5 / perRow), fixed at five readouts. Worked example: perRow 3 gives 2
    // rows, so the height is 2 × boxHeight + 1 × gap, rounded up.
    const int rows = (5 + g.perRow - 1) / g.perRow;
    return int(std::ceil(rows * g.boxHeight + (rows - 1) * g.gap));
}

QSize DiceResultPanel::sizeHint() const {
    return {360, heightForWidth(360)};
}

void DiceResultPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ResultGrid g = resultGrid(width());
    int i = 0;
    for (const Readout& r : readouts(m_threatDie)) {
        // Readouts fill the grid row by row, in the order readouts() returns them.
        const int row = i / g.perRow, col = i % g.perRow;
        const QRectF box(col * (g.boxWidth + g.gap), row * (g.boxHeight + g.gap), g.boxWidth,
                         g.boxHeight);
        roundedBox(p, box, 14, withOpacity(r.accent, 0.12), withOpacity(r.accent, 0.45));
        // Boxes taller than 66 px get a 7 px inner margin; smaller ones get 5 px.
        const double m = g.boxHeight > 66 ? 7 : 5;
        const QRectF inner = box.adjusted(m, m, -m, -m);
        const double h = inner.height();
        // The inner height is split 26 % label, 48 % value and 26 % caption.
        fittedText(p, QRectF(inner.left(), inner.top(), inner.width(), h * 0.26), r.label, 12,
                   QFont::Black, r.accent);
        fittedText(p, QRectF(inner.left(), inner.top() + h * 0.26, inner.width(), h * 0.48),
                   valueText(r.key), 26, QFont::Black, kWhite);
        fittedText(p, QRectF(inner.left(), inner.top() + h * 0.74, inner.width(), h * 0.26),
                   r.caption, 11, QFont::Normal, dim(0.62));
        ++i;
    }
}

// ---- quest log

QuestLog::QuestLog(QStringList lines, QWidget* parent)
    : QWidget(parent), m_lines(std::move(lines)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_lines.join(QLatin1Char('\n')));
    // An empty log hides itself. heightForWidth then returns 0 and paintEvent draws nothing.
    setVisible(!m_lines.isEmpty());
}

QStringList QuestLog::wrapped(double width) const {
    const QFontMetricsF m(weightedFont(13, QFont::Normal));
    QStringList out;
    for (const QString& line : m_lines)
        out << wrapElided(line, m, std::max(10.0, width - 28), 4);
    return out;
}

int QuestLog::heightForWidth(int width) const {
    if (m_lines.isEmpty())
        return 0;
    // Worked example: 6 wrapped lines at a 17 px line height gives 6 × 17 + 24 = 126, where 24 is
    // the 12 px top and bottom padding.
    return int(std::ceil(
        wrapped(width).size() * QFontMetricsF(weightedFont(13, QFont::Normal)).height() + 24));
}

QSize QuestLog::sizeHint() const {
    return {360, heightForWidth(360)};
}

void QuestLog::paintEvent(QPaintEvent*) {
    if (m_lines.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box fills the whole widget, so the height-for-width value decides how large it is.
    roundedBox(p, rect(), 18, QColor(0, 0, 0, 120), withOpacity(kWhite, 0.1));
    const QFont f = weightedFont(13, QFont::Normal);
    const double lh = QFontMetricsF(f).height();
    p.setFont(f);
    p.setPen(withOpacity(kWhite, 0.82));
    double y = 12;
    // Lines are wrapped again at the current width, so painting matches the height that was
    // reported.
    for (const QString& line : wrapped(width())) {
        p.drawText(QRectF(14, y, width() - 28, lh), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lh;
    }
}

}  // namespace vaylo::quest
