// The Rozar Izide page: the status pill (moves and pairs, or the cleared line), the card grid
// and the "NEW CACHE" button; the bar holds the share button once the board is cleared, the
// rules and "New board". A cleared board is recorded in the history and logged as a completed
// decision; a board left before it is cleared logs an abandoned one when the page closes.
//
// Ownership: the services must outlive the page. Threading: UI thread only.
#pragma once

#include "app/screens/games/common/game_page.h"
#include "app/screens/games/common/game_services.h"
#include "app/screens/games/rozar_izide/match_cache_board.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QToolButton;

namespace vaylo {

class ConfettiEmitter;
class JuiceButton;
class MatchCardView;
class MatchCardGrid;
class MatchStatusPill;
class ShareResultButton;

class MatchCacheScreen : public GamePage {
    Q_OBJECT
public:
    static inline const QString kDecisionType = QStringLiteral("match_cache");

    // `seed` null: the shuffles draw from a generator seeded from the secure random source.
    explicit MatchCacheScreen(AppServices services, std::optional<std::uint64_t> seed = {},
                              QWidget* parent = nullptr);
    ~MatchCacheScreen() override;

    MatchCacheBoard& board() { return *m_board; }
    const MatchCacheBoard& board() const { return *m_board; }

    // Deals a new board (the bar's "New board" and "NEW CACHE").
    void start();
    void tapCard(int index);
    QCoro::Task<> showRules();

    QString statusText() const;
    const std::vector<MatchCardView*>& cards() const;
    ShareResultButton* shareButton() const { return m_share; }
    const ConfettiEmitter* confetti() const { return m_confetti; }

private:
    void finish();
    void refresh();

    AppServices m_services;
    std::unique_ptr<MatchCacheBoard> m_board;
    std::optional<std::int64_t> m_startedAtMs;
    MatchStatusPill* m_pill;
    MatchCardGrid* m_grid;
    JuiceButton* m_newCache;
    ShareResultButton* m_share;
    ConfettiEmitter* m_confetti;
};

}  // namespace vaylo
