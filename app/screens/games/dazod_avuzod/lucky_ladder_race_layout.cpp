// The page's layout from the space it gets (one column, or two when wide and low), the die
// area's toast, and the celebrations kept off the status panel.
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"

#include "app/screens/games/dazod_avuzod/race_views.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/pulse_glow.h"
#include "app/widgets/roll_result_toast.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

// A stacked board smaller than this shows its tiles too small to read.
constexpr int kMinStackedBoard = 160;

}  // namespace

void LuckyLadderRaceScreen::resizeEvent(QResizeEvent* event) {
    GamePage::resizeEvent(event);
    m_confetti->setGeometry(rect());
    m_burst->setGeometry(rect());
    keepStatusClear();
}

void LuckyLadderRaceScreen::keepStatusClear() {
    // The celebrations fall around the status panel: its message (the winner and the prize)
    // stays readable under them.
    const QRect panel(m_statusPanel->mapTo(this, QPoint(0, 0)), m_statusPanel->size());
    const QRegion open = QRegion(rect()) - QRegion(panel);
    m_confetti->setMask(open);
    m_burst->setMask(open);
}

void LuckyLadderRaceScreen::layoutContent() {
    QWidget* content = m_header->parentWidget();
    const QRect area = content->rect().adjusted(12, 4, -12, -10);
    const double w = area.width();
    const double h = area.height();
    m_compact = h < 720;
    m_wide = w > 1.45 * h && h < 600;
    const int gap = m_compact ? 8 : 12;
    const int dieHeight = m_compact ? 170 : 210;
    const int statusHeight = m_compact ? 66 : 74;
    const auto placeDie = [this](QRect r) {
        m_pulse->setGeometry(r.adjusted(-PulseGlow::kGlowMargin, -PulseGlow::kGlowMargin,
                                        PulseGlow::kGlowMargin, PulseGlow::kGlowMargin));
        m_pulse->lower();  // its glow margin lies under the neighbours, which keep their clicks
    };
    if (m_wide) {
        const int leftW = int(std::round((w - gap) * 11.0 / 20.0));
        const int rightW = int(w) - gap - leftW;
        const QRect left(area.left(), area.top(), leftW, int(h));
        const QRect right(area.left() + leftW + gap, area.top(), rightW, int(h));
        m_header->setGeometry(left.left(), left.top(), left.width(), 58);
        m_board->setGeometry(left.left(), left.top() + 58 + gap, left.width(),
                             left.height() - 58 - gap);
        const int guideH = m_guide->heightForWidth(right.width());
        m_guide->setGeometry(right.left(), right.top(), right.width(), guideH);
        m_statusPanel->setGeometry(right.left(), right.bottom() - statusHeight + 1, right.width(),
                                   statusHeight);
        const int dieTop = right.top() + guideH + gap;
        placeDie(QRect(right.left(), dieTop, right.width(),
                       right.bottom() - statusHeight - gap - dieTop + 1));
    } else {
        int y = area.top();
        m_header->setGeometry(area.left(), y, int(w), 58);
        y += 58 + gap;
        const int guideH = m_guide->heightForWidth(int(w));
        m_guide->setGeometry(area.left(), y, int(w), guideH);
        y += guideH + gap;
        // The height the board and the die area share.
        const int shared = int(h) - (y - area.top()) - statusHeight - gap;
        const int stackedBoard = shared - dieHeight - gap;
        // On a short, narrow window the board above the die would be a thumbnail with the width
        // beside it unused: there the square board and the die area stand side by side.
        const int besideBoard = std::min(shared, int(w) - gap - kMinBesideDieWidth);
        if (stackedBoard < kMinStackedBoard && besideBoard > stackedBoard) {
            m_board->setGeometry(area.left(), y, besideBoard, shared);
            placeDie(QRect(area.left() + besideBoard + gap, y, int(w) - besideBoard - gap, shared));
            y += shared + gap;
        } else {
            const int boardH = std::max(60, stackedBoard);
            m_board->setGeometry(area.left(), y, int(w), boardH);
            y += boardH + gap;
            placeDie(QRect(area.left(), y, int(w), dieHeight));
            y += dieHeight + gap;
        }
        m_statusPanel->setGeometry(area.left(), y, int(w), statusHeight);
    }
    keepStatusClear();
    refresh();
}

void LuckyLadderRaceScreen::placeToast() {
    const QSize s = m_dieBox->size();
    // Beside the turn pill, or under it where the die area is narrow.
    if (s.width() >= kMinBesideDieWidth + 60)
        m_toast->setGeometry(84, 10 - RollResultToast::kShadowMargin, std::max(0, s.width() - 96),
                             m_toast->sizeHint().height());
    else
        m_toast->setGeometry(12, 42 - RollResultToast::kShadowMargin, std::max(0, s.width() - 24),
                             m_toast->sizeHint().height());
}

void LuckyLadderRaceScreen::syncToast() {
    if (m_race.toastSerial() == m_toastSerial)
        return;
    m_toastSerial = m_race.toastSerial();
    if (m_toastTimer != 0)
        m_services.scheduler.cancel(m_toastTimer);
    m_toastTimer = m_services.scheduler.scheduleAfter(
        DazodAvuzodRules::kToastMs,
        [this] {
            m_toastTimer = 0;
            m_race.hideToast();
            refresh();
        },
        this);
}

}  // namespace vaylo
