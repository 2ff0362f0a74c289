#include "app/screens/games/gridlet/gridlet_screen.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_confetti.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/share_result_button.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/secure_random.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/core/debug_log.h"

#include <cmath>
#include <numbers>

namespace vaylo {

namespace {

constexpr QRgb kWrongRed = GridletScreen::kWrongColor;
constexpr QRgb kLightAmber = 0xFFFFE082;
constexpr QRgb kMistakeRed = 0xFFEF9A9A;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// The board: N x N cells in row-major order, box edges drawn thicker, inside a rounded frame. A
// tap selects a cell; painting follows the board state alone.
class GridletBoardView : public QWidget {
public:
    struct Callbacks {
        std::function<void(int)> onTap;
        // A key pressed while the board has the focus; true when it was used.
        std::function<bool(QKeyEvent*)> onKey;
        // The board took the focus from the keyboard (Tab).
        std::function<void()> onKeyboardFocus;
    };

    GridletBoardView(const GridletBoard& board, QColor tertiary, Callbacks callbacks,
                     QWidget* parent)
        : QWidget(parent),
          m_board(board),
          m_tertiary(tertiary),
          m_callbacks(std::move(callbacks)),
          m_blend(new AnimatedValue(this, 1.0, std::chrono::milliseconds(120), Curve::easeOut,
                                    [this] { update(); })) {
        setAccessibleName(QStringLiteral("Gridlet board"));
        setAccessibleDescription(
            QStringLiteral("Arrow keys move between cells, number keys place a symbol, "
                           "Backspace clears the cell"));
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(140, 140);
    }

    void setSpec(const GridletSpec& spec) { m_spec = spec; }

    // Called after every change of the board: cell backgrounds blend to their new colours
    // over 120 ms (a new board starts at its colours).
    void boardChanged(bool newBoard) {
        std::vector<QColor> next(static_cast<std::size_t>(m_board.cellCount()));
        for (int i = 0; i < m_board.cellCount(); ++i)
            next[static_cast<std::size_t>(i)] = backgroundOf(i);
        if (newBoard || next.size() != m_to.size()) {
            m_from = next;
            m_to = std::move(next);
            m_blend->jumpTo(1.0);
        } else {
            for (std::size_t i = 0; i < m_to.size(); ++i)
                m_from[i] = shownBackground(static_cast<int>(i));
            m_to = std::move(next);
            m_blend->jumpTo(0.0);
            m_blend->animateTo(1.0);
        }
        update();
    }
    void setCompact(bool compact) {
        m_compact = compact;
        update();
    }

    // The square the board takes: centred, at most the width inside the side margins and at
    // most 460 (390 compact), and no taller than the space it has.
    QRectF square() const {
        const double margin = m_compact ? 10 : 16;
        const double side = std::max(
            0.0, std::min({width() - 2 * margin, m_compact ? 390.0 : 460.0, double(height())}));
        return {(width() - side) / 2, (height() - side) / 2, side, side};
    }

    QRectF cellRect(int index) const {
        const int n = m_board.size();
        if (n == 0 || index < 0 || index >= n * n)
            return {};
        const QRectF box = square();
        const double cell = box.width() / n;
        return {box.left() + (index % n) * cell, box.top() + (index / n) * cell, cell, cell};
    }

    int cellAt(QPointF point) const {
        const int n = m_board.size();
        const QRectF box = square();
        if (n == 0 || !box.contains(point))
            return -1;
        const int col = std::clamp(int((point.x() - box.left()) / box.width() * n), 0, n - 1);
        const int row = std::clamp(int((point.y() - box.top()) / box.height() * n), 0, n - 1);
        return row * n + col;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_keyboardCursor = false;
        const int cell = cellAt(event->position());
        if (cell >= 0 && event->button() == Qt::LeftButton)
            m_callbacks.onTap(cell);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (m_callbacks.onKey && m_callbacks.onKey(event)) {
            m_keyboardCursor = true;
            update();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        m_keyboardCursor = event->reason() != Qt::MouseFocusReason;
        if (m_keyboardCursor && m_callbacks.onKeyboardFocus)
            m_callbacks.onKeyboardFocus();
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

    void paintEvent(QPaintEvent*) override {
        const int n = m_board.size();
        if (n == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = square();
        const double cell = box.width() / n;
        const int hidden = m_board.puzzle().hiddenIndex;
        const bool done = m_board.completed();
        const int tokenSize = n == 9   ? (m_compact ? 18 : 20)
                              : n == 6 ? (m_compact ? 24 : 27)
                                       : (m_compact ? 32 : 38);
        const QFont tokenFont = emojiFont(tokenSize);
        QPainterPath frame;
        frame.addRoundedRect(box, 8, 8);
        p.save();
        p.setClipPath(frame);
        for (int i = 0; i < n * n; ++i) {
            const int row = i / n;
            const int col = i % n;
            const QRectF r(box.left() + col * cell, box.top() + row * cell, cell, cell);
            const int value = m_board.entries()[static_cast<std::size_t>(i)];
            const QColor background = shownBackground(i);
            p.fillRect(r, background);

            // Box edges 1.8 wide, inner lines 0.4.
            const auto line = [&p](QPointF a, QPointF b, bool heavy) {
                p.setPen(QPen(QColor(255, 255, 255, heavy ? 150 : 70), heavy ? 1.8 : 0.4));
                p.drawLine(a, b);
            };
            line(r.topLeft(), r.topRight(), row % m_spec.boxRows == 0);
            line(r.bottomLeft(), r.bottomRight(), (row + 1) % m_spec.boxRows == 0);
            line(r.topLeft(), r.bottomLeft(), col % m_spec.boxCols == 0);
            line(r.topRight(), r.bottomRight(), (col + 1) % m_spec.boxCols == 0);

            if (value == 0)
                continue;
            const bool wrong = m_board.isWrong(i);
            if (wrong) {
                // Red means wrong in every theme: a red wash and ring, not only the mark.
                p.fillRect(r, withOpacity(QColor(kWrongRed), 0.30));
                p.setPen(QPen(QColor(kWrongRed), 2));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(2, 2, -2, -2));
            }
            QColor tokenColor;
            if (wrong)
                tokenColor = QColor(kWrongRed);
            else if (done && i == hidden)
                tokenColor = QColor(kLightAmber);
            else if (m_board.isLocked(i))
                tokenColor = Qt::white;
            else
                tokenColor = GridletScreen::entryColor(m_tertiary);
            const QString label = qs(m_board.labelFor(value));
            p.setFont(tokenFont);
            p.setPen(QColor(0, 0, 0, 110));
            p.drawText(r.translated(0, 2), Qt::AlignCenter, label);
            // Colour emoji keep their own colours; the token colour shows as an underline glow
            // so wrong and revealed entries stay visible.
            p.setPen(tokenColor);
            p.drawText(r, Qt::AlignCenter, label);
            if (m_board.isWrong(i) || (done && i == hidden) || !m_board.isLocked(i)) {
                p.setPen(Qt::NoPen);
                p.setBrush(withOpacity(tokenColor, 0.85));
                const double w = cell * 0.46;
                p.drawRoundedRect(QRectF(r.center().x() - w / 2, r.bottom() - cell * 0.14, w, 3),
                                  1.5, 1.5);
            }
        }
        p.restore();
        p.setPen(QPen(QColor(255, 255, 255, 190), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
        // The keyboard's cell: a ring while the board has the keyboard focus.
        if (hasFocus() && m_keyboardCursor && m_board.selected()) {
            p.setPen(QPen(Qt::white, 3));
            p.drawRoundedRect(cellRect(*m_board.selected()).adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
        }
    }

private:
    // The first rule that applies: the revealed hidden cell, the selection, the selected
    // cell's value elsewhere, a given, an open cell.
    QColor backgroundOf(int i) const {
        const auto selected = m_board.selected();
        const int selectedValue =
            selected ? m_board.entries()[static_cast<std::size_t>(*selected)] : 0;
        const int value = m_board.entries()[static_cast<std::size_t>(i)];
        if (m_board.completed() && i == m_board.puzzle().hiddenIndex)
            return withOpacity(QColor(game_colors::kAmber), 0.26);
        if (selected && *selected == i)
            return withOpacity(m_tertiary, 0.26);
        if (selectedValue != 0 && value == selectedValue)
            return QColor(255, 255, 255, int(0.10 * 255));
        if (m_board.isLocked(i))
            return QColor(255, 255, 255, int(0.08 * 255));
        return QColor(255, 255, 255, int(0.03 * 255));
    }
    QColor shownBackground(int i) const {
        const auto index = static_cast<std::size_t>(i);
        if (index >= m_to.size())
            return backgroundOf(i);
        return lerpColor(m_from[index], m_to[index], std::clamp(m_blend->value(), 0.0, 1.0));
    }

    const GridletBoard& m_board;
    GridletSpec m_spec;
    QColor m_tertiary;
    Callbacks m_callbacks;
    bool m_keyboardCursor = false;
    AnimatedValue* m_blend;
    std::vector<QColor> m_from;
    std::vector<QColor> m_to;
    bool m_compact = false;
};

// The choice legend: one pill per symbol in value order, wrapping onto more lines.
class GridletLegend : public QWidget {
public:
    GridletLegend(const GridletBoard& board, QColor tertiary, QWidget* parent)
        : QWidget(parent), m_board(board), m_tertiary(tertiary) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void refresh() {
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return int(layoutPills(w).second); }
    QSize sizeHint() const override { return {300, heightForWidth(width() > 0 ? width() : 300)}; }

protected:
    // The height follows the width: a new width that changes the rows re-runs the layout, so a
    // shrinking window never leaves the legend at the height of its old rows.
    void resizeEvent(QResizeEvent*) override {
        if (height() != heightForWidth(width()))
            updateGeometry();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto [pills, height] = layoutPills(width());
        const auto selected = m_board.selected();
        const int selectedValue =
            selected ? m_board.entries()[static_cast<std::size_t>(*selected)] : 0;
        const int revealed =
            m_board.completed()
                ? m_board.puzzle().solution[static_cast<std::size_t>(m_board.puzzle().hiddenIndex)]
                : 0;
        for (std::size_t i = 0; i < pills.size(); ++i) {
            const int value = static_cast<int>(i) + 1;
            const QColor color = value == revealed ? QColor(game_colors::kAmber) : m_tertiary;
            const bool active = value == revealed || value == selectedValue;
            p.setPen(QPen(withOpacity(color, active ? 0.85 : 0.25), active ? 1.6 : 1));
            p.setBrush(withOpacity(color, active ? 0.26 : 0.07));
            p.drawRoundedRect(pills[i].rect, pills[i].rect.height() / 2,
                              pills[i].rect.height() / 2);
            p.setFont(pillFont(active));
            p.setPen(active ? lerpColor(Qt::white, color, 0.35) : QColor(255, 255, 255, 178));
            p.drawText(pills[i].rect, Qt::AlignCenter, pills[i].text);
        }
    }

private:
    struct Pill {
        QRectF rect;
        QString text;
    };
    QFont pillFont(bool active) const {
        QFont f = emojiFont(12, font());
        f.setWeight(active ? QFont::Black : QFont::DemiBold);
        return f;
    }
    std::pair<std::vector<Pill>, double> layoutPills(int width) const {
        std::vector<Pill> pills;
        const QFontMetricsF fm(pillFont(true));
        const double h = 26;
        double x = 0;
        double y = 0;
        std::vector<std::size_t> rowStart{0};
        for (int v = 1; v <= m_board.size(); ++v) {
            const GridletSymbol& s = m_board.puzzle().symbols[static_cast<std::size_t>(v - 1)];
            const QString text = qs(s.emoji) + QStringLiteral("  ") + qs(s.label);
            const double w = fm.horizontalAdvance(text) + 22;
            if (x > 0 && x + w > width) {
                x = 0;
                y += h + 6;
                rowStart.push_back(pills.size());
            }
            pills.push_back({QRectF(x, y, w, h), text});
            x += w + 6;
        }
        // Centre each row.
        rowStart.push_back(pills.size());
        for (std::size_t r = 0; r + 1 < rowStart.size(); ++r) {
            if (rowStart[r] == rowStart[r + 1])
                continue;
            const double right = pills[rowStart[r + 1] - 1].rect.right();
            const double shift = std::max(0.0, (width - right) / 2);
            for (std::size_t i = rowStart[r]; i < rowStart[r + 1]; ++i)
                pills[i].rect.translate(shift, 0);
        }
        return {pills, pills.empty() ? 0 : y + h};
    }

    const GridletBoard& m_board;
    QColor m_tertiary;
};

// One keypad key: a rounded square with its glyph drawn at the key's own font (colour emoji or
// an icon), highlighted on hover, focus and press.
class KeypadKey : public QPushButton {
public:
    KeypadKey(const QString& glyph, const QFont& glyphFont, QWidget* parent)
        : QPushButton(parent), m_glyph(glyph), m_glyphFont(glyphFont) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int fill = isDown() ? 70 : (underMouse() || hasFocus()) ? 44 : 22;
        p.setPen(QPen(QColor(255, 255, 255, hasFocus() ? 200 : 60), hasFocus() ? 2 : 1));
        p.setBrush(QColor(255, 255, 255, fill));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        p.setFont(m_glyphFont);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, m_glyph);
    }

private:
    QString m_glyph;
    QFont m_glyphFont;
};

// The keypad: a square key per value and a backspace key, wrapping when narrow.
class GridletKeypad : public QWidget {
public:
    GridletKeypad(std::function<void(int)> onValue, std::function<void()> onClear, QWidget* parent)
        : QWidget(parent), m_onValue(std::move(onValue)), m_onClear(std::move(onClear)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setSymbols(const std::vector<GridletSymbol>& symbols, int count, bool compact) {
        qDeleteAll(m_keys);
        m_keys.clear();
        m_keySize = compact ? 42 : 48;
        for (int v = 1; v <= count; ++v) {
            const GridletSymbol& s = symbols[static_cast<std::size_t>(v - 1)];
            auto* key = makeKey(qs(s.emoji), emojiFont(m_keySize / 2));
            key->setAccessibleName(qs(s.label));
            key->setToolTip(qs(s.label));
            connect(key, &QPushButton::clicked, this, [this, v] { m_onValue(v); });
        }
        auto* back = makeKey(iconText(game_icons::kBackspace), iconFont(m_keySize / 2));
        back->setAccessibleName(QStringLiteral("Clear cell"));
        back->setToolTip(QStringLiteral("Clear cell"));
        connect(back, &QPushButton::clicked, this, [this] { m_onClear(); });
        for (QPushButton* key : m_keys)
            key->show();
        placeKeys();
        updateGeometry();
    }
    const std::vector<QPushButton*>& keys() const { return m_keys; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const int perRow = std::max(1, (w + kGap) / (m_keySize + kGap));
        const int rows = (int(m_keys.size()) + perRow - 1) / perRow;
        return rows * m_keySize + std::max(0, rows - 1) * kGap;
    }
    QSize sizeHint() const override { return {400, heightForWidth(width() > 0 ? width() : 400)}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        placeKeys();
        // A new width that changes the rows re-runs the layout with the keypad's new height.
        if (height() != heightForWidth(width()))
            updateGeometry();
    }

private:
    static constexpr int kGap = 8;
    QPushButton* makeKey(const QString& text, const QFont& font) {
        auto* key = new KeypadKey(text, font, this);
        key->setFixedSize(m_keySize, m_keySize);
        m_keys.push_back(key);
        return key;
    }
    void placeKeys() {
        const int perRow = std::max(1, (width() + kGap) / (m_keySize + kGap));
        const int count = int(m_keys.size());
        for (int i = 0; i < count; ++i) {
            const int row = i / perRow;
            const int inRow = std::min(perRow, count - row * perRow);
            const int rowWidth = inRow * m_keySize + (inRow - 1) * kGap;
            const int x = (width() - rowWidth) / 2 + (i % perRow) * (m_keySize + kGap);
            m_keys[static_cast<std::size_t>(i)]->move(x, row * (m_keySize + kGap));
        }
    }

    std::function<void(int)> m_onValue;
    std::function<void()> m_onClear;
    std::vector<QPushButton*> m_keys;
    int m_keySize = 48;
};

namespace {

QPushButton* pillButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

GridletScreen::PuzzleSource defaultSource() {
    auto generator =
        std::make_shared<GridletGenerator>(SeededRandom(SecureRandom::system().nextU64()));
    return [generator](const GridletSpec& spec, const GridletPack& pack) {
        return generator->generate(spec, pack);
    };
}

}  // namespace

GridletScreen::GridletScreen(AppServices services, PuzzleSource source, QWidget* parent)
    : GamePage(QStringLiteral("Gridlet"),
               QColor::fromRgba(services.cosmetics.activeTheme().tertiary), parent),
      m_services(services),
      m_source(source ? std::move(source) : defaultSource()),
      m_spec(GridletSpec::presets().front()),
      m_pack(GridletPack::presets().front()) {
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    const QColor tertiary = QColor::fromRgba(theme.tertiary);
    const QColor secondary = QColor::fromRgba(theme.secondary);
    setBackground(QColor::fromRgba(theme.background), withOpacity(secondary, 0.22));

    auto* help = barIconButton(game_icons::kHelpOutline, QStringLiteral("How to play"), this);
    connect(help, &QToolButton::clicked, this,
            [this] { fireAndForget(showRules(), "GridletScreen"); });
    addBarAction(help);
    auto* refreshButton = barIconButton(game_icons::kRefresh, QStringLiteral("New puzzle"), this);
    connect(refreshButton, &QToolButton::clicked, this, [this] { newPuzzle(); });
    addBarAction(refreshButton);

    auto* content = new QVBoxLayout();
    content->setContentsMargins(16, 4, 16, 12);
    content->setSpacing(10);
    body()->addLayout(content, 1);

    // Size chips.
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    chips->addStretch(1);
    for (const GridletSpec& spec : GridletSpec::presets()) {
        auto* chip = pillButton(qs(spec.label), this);
        chip->setCheckable(true);
        chip->setAccessibleName(qs(spec.label));
        connect(chip, &QPushButton::clicked, this, [this, spec] { newPuzzle(spec); });
        chips->addWidget(chip);
        m_sizeChips.push_back(chip);
    }
    chips->addStretch(1);
    content->addLayout(chips);

    // Pack row.
    auto* packs = new QHBoxLayout();
    packs->setSpacing(8);
    for (const GridletPack& pack : GridletPack::presets()) {
        auto* button = pillButton(QString(), this);
        button->setFont(emojiFont(14, font()));
        button->setAccessibleName(qs(pack.name));
        button->setToolTip(qs(pack.name));
        connect(button, &QPushButton::clicked, this, [this, pack] {
            if (pack.id != m_pack.id)
                newPuzzle(std::nullopt, pack);
        });
        packs->addWidget(button, 1);
        m_packButtons.push_back(button);
    }
    content->addLayout(packs);

    // Status bar.
    auto* status = new QHBoxLayout();
    status->setSpacing(8);
    m_status = gameLabel(QString(), Qt::white, 14, QFont::Bold, this);
    m_status->setMinimumWidth(40);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->addWidget(m_status, 1);
    m_mistakes = gameLabel(QString(), Qt::white, 13, QFont::Bold, this);
    status->addWidget(m_mistakes);
    m_hintButton = pillButton(QStringLiteral("Hint"), this);
    setLabelGlyph(m_hintButton, game_icons::kLightbulb, 18);
    m_hintButton->setAccessibleName(QStringLiteral("Hint"));
    connect(m_hintButton, &QPushButton::clicked, this, [this] { hint(); });
    status->addWidget(m_hintButton);
    m_newButton = pillButton(QStringLiteral("New puzzle"), this);
    setLabelGlyph(m_newButton, game_icons::kRefresh, 18);
    m_newButton->setAccessibleName(QStringLiteral("New puzzle"));
    connect(m_newButton, &QPushButton::clicked, this, [this] { newPuzzle(); });
    status->addWidget(m_newButton);
    content->addLayout(status);
    for (QPushButton* b : {m_hintButton, m_newButton}) {
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background: rgba(255,255,255,26); color: white; border: 1px solid "
            "rgba(255,255,255,50); border-radius: 14px; padding: 5px 10px; font-weight: 700; }"
            "QPushButton:hover { background: rgba(255,255,255,48); }"));
    }

    // Board, or the message that stands in for it.
    GridletBoardView::Callbacks board;
    board.onTap = [this](int cell) { selectCell(cell); };
    board.onKey = [this](QKeyEvent* event) { return handleBoardKey(event); };
    board.onKeyboardFocus = [this] {
        // Tabbing onto a board with nothing selected starts at its first empty cell.
        if (m_board.selected() || !m_board.hasPuzzle())
            return;
        int first = 0;
        for (int i = 0; i < m_board.cellCount(); ++i) {
            if (m_board.entries()[static_cast<std::size_t>(i)] == 0) {
                first = i;
                break;
            }
        }
        selectCell(first);
    };
    m_boardView = new GridletBoardView(m_board, tertiary, std::move(board), this);
    content->addWidget(m_boardView, 1);
    m_failure = gameLabel(kGeneratorFailedText, QColor(kMistakeRed), 15, QFont::Bold, this);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->hide();
    content->addWidget(m_failure, 1);

    m_legend = new GridletLegend(m_board, tertiary, this);
    content->addWidget(m_legend);
    m_keypad =
        new GridletKeypad([this](int v) { enterValue(v); }, [this] { clearSelected(); }, this);
    content->addWidget(m_keypad);

    // Completion panel.
    m_completion = new QWidget(this);
    m_completion->setObjectName(QStringLiteral("gridletCompletion"));
    m_completion->setAttribute(Qt::WA_StyledBackground);
    m_completion->setStyleSheet(
        QStringLiteral("#gridletCompletion { background: rgba(255,193,7,40); border: 1px solid "
                       "rgba(255,193,7,120); border-radius: 16px; }"));
    auto* panel = new QHBoxLayout(m_completion);
    panel->setContentsMargins(14, 8, 10, 8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_completionChoice = gameLabel(QString(), QColor(kLightAmber), 24, QFont::Black, this);
    m_completionChoice->setFont(emojiFont(24, m_completionChoice->font()));
    m_completionLine = gameLabel(QString(), QColor(255, 255, 255, 190), 13, QFont::DemiBold, this);
    texts->addWidget(m_completionChoice);
    texts->addWidget(m_completionLine);
    panel->addLayout(texts, 1);
    m_share = new ShareResultButton({}, QStringLiteral("SHARE UNLOCK"), /*compact=*/false,
                                    m_completion, m_services.shares);
    panel->addWidget(m_share, 0, Qt::AlignVCenter);
    m_completion->hide();
    content->addWidget(m_completion);

    // Confetti from the top centre, downward, for 3 s.
    m_confetti = makeGameConfetti(this, 0.04,
                                  {QColor::fromRgba(theme.accent), secondary, tertiary, Qt::white});

    newPuzzle();
}

GridletScreen::~GridletScreen() {
    if (!m_board.completed() && m_startedAtMs)
        logGameAbandoned(m_services, kDecisionType, m_spec.size * m_spec.size,
                         QStringLiteral("board"));
}

QString GridletScreen::packShortLabel(const GridletPack& pack) {
    if (pack.id == "snacks")
        return QStringLiteral("Snack");
    if (pack.id == "adventure")
        return QStringLiteral("Tiny");
    if (pack.id == "moods")
        return QStringLiteral("Mood");
    return qs(pack.name);
}

void GridletScreen::newPuzzle(std::optional<GridletSpec> spec, std::optional<GridletPack> pack) {
    const GridletSpec nextSpec = spec.value_or(m_spec);
    const GridletPack nextPack = pack.value_or(m_pack);
    std::optional<GridletBoard> next;
    try {
        next.emplace(m_source(nextSpec, nextPack));
    } catch (const std::exception& error) {
        debugPrint(std::string("[Gridlet] puzzle generation failed: ") + error.what());
    }
    m_spec = nextSpec;
    m_pack = nextPack;
    m_failed = !next;
    m_board = next ? std::move(*next) : GridletBoard();
    m_startedAtMs.reset();
    if (m_failed) {
        refresh();
        return;
    }
    m_startedAtMs = gameNowMs(m_services);
    m_boardView->setSpec(m_spec);
    m_boardView->boardChanged(/*newBoard=*/true);
    m_keypad->setSymbols(m_board.puzzle().symbols, m_board.size(), m_compact);
    applyTabOrder();
    refresh();
    logGameStarted(m_services, kDecisionType, m_spec.size * m_spec.size);
}

void GridletScreen::selectCell(int index) {
    m_board.select(index);
    refresh();
}

void GridletScreen::enterValue(int value) {
    const GridletBoard::Result result = m_board.enter(value);
    if (result == GridletBoard::Result::ignored)
        return;
    fireAndForget(m_services.audio.playGridletPlaceTile(), "GridletSound");
    applyResult(result, false);
}

void GridletScreen::clearSelected() {
    if (m_board.clearSelected() != GridletBoard::Result::ignored)
        refresh();
}

void GridletScreen::hint() {
    const GridletBoard::Result result = m_board.hint();
    if (result == GridletBoard::Result::ignored)
        return;
    fireAndForget(m_services.audio.playGridletCorrect(), "GridletSound");
    applyResult(result, true);
}

void GridletScreen::applyResult(GridletBoard::Result result, bool) {
    if (result == GridletBoard::Result::completed)
        finish();
    refresh();
}

void GridletScreen::finish() {
    const std::optional<std::int64_t> startedAt = m_startedAtMs;
    m_startedAtMs.reset();
    m_confetti->play();
    fireAndForget(m_services.audio.playGridletComplete(), "GridletSound");
    const int options = m_spec.size * m_spec.size;
    logGameCompleted(m_services, kDecisionType, options, startedAt);
    QStringList entry = {qs(m_spec.label), qs(m_pack.name)};
    for (const GridletSymbol& s : m_board.puzzle().symbols) {
        if (entry.size() - 2 >= m_board.size())
            break;
        entry << qs(s.emoji) + QLatin1Char(' ') + qs(s.label);
    }
    addGameHistory(m_services, kDecisionType, qs(m_board.hiddenChoice().label), entry);

    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    ShareRequest request;
    request.title = QStringLiteral("Gridlet Unlock");
    request.result = qs(m_board.hiddenChoice().label);
    request.detail = qs(m_spec.label) + QString::fromUtf8(" \u00B7 ") + qs(m_pack.name);
    request.label = theme.name;
    request.colors = {QColor::fromRgba(theme.secondary), QColor::fromRgba(theme.accent)};
    m_share->setRequest(std::move(request));
}

void GridletScreen::applyTabOrder() {
    // Reading order: the board, then its keypad (rebuilt with each puzzle), then sharing.
    QWidget* previous = m_boardView;
    for (QPushButton* key : m_keypad->keys()) {
        QWidget::setTabOrder(previous, key);
        previous = key;
    }
    QWidget::setTabOrder(previous, m_share);
}

QString GridletScreen::statusText() const {
    if (m_board.completed())
        return QStringLiteral("Unlocked ") + qs(m_board.hiddenChoice().label);
    return qs(m_spec.label) + QStringLiteral(" - ") + qs(m_pack.name);
}

QString GridletScreen::mistakesText() const {
    return QStringLiteral("%1 mistakes").arg(m_board.mistakes());
}

QWidget* GridletScreen::boardView() const {
    return m_boardView;
}

void GridletScreen::refresh() {
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    const QColor tertiary = QColor::fromRgba(theme.tertiary);
    for (std::size_t i = 0; i < m_sizeChips.size(); ++i) {
        const bool on = GridletSpec::presets()[i].size == m_spec.size;
        m_sizeChips[i]->setChecked(on);
        m_sizeChips[i]->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: %2; border: 1px solid %3; "
                "border-radius: 14px; padding: %4; font-weight: 700; min-height: 18px; }")
                .arg(on ? tertiary.name() : QStringLiteral("rgba(255,255,255,20)"),
                     on ? QStringLiteral("black") : QStringLiteral("white"),
                     on ? tertiary.name() : QStringLiteral("rgba(255,255,255,60)"),
                     m_compact ? QStringLiteral("3px 8px") : QStringLiteral("6px 12px")));
    }
    for (std::size_t i = 0; i < m_packButtons.size(); ++i) {
        const GridletPack& pack = GridletPack::presets()[i];
        const bool current = pack.id == m_pack.id;
        QPushButton* b = m_packButtons[i];
        b->setText((current ? QString::fromUtf8("\u2713 ") : QString()) + qs(pack.emojis.front()) +
                   QLatin1Char(' ') + packShortLabel(pack));
        b->setEnabled(!current);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                           "border-radius: 14px; padding: %4; font-weight: 800; }")
                .arg(current ? tertiary.name() : QStringLiteral("rgba(255,255,255,22)"),
                     current ? QStringLiteral("black") : QStringLiteral("white"),
                     current ? tertiary.name() : QStringLiteral("rgba(255,255,255,50)"),
                     m_compact ? QStringLiteral("4px") : QStringLiteral("8px")));
    }
    const QString status = statusText();
    m_status->setText(m_status->fontMetrics().elidedText(status, Qt::ElideRight,
                                                         std::max(20, m_status->width())));
    m_status->setToolTip(status);
    m_status->setAccessibleName(status);
    m_mistakes->setText(mistakesText());
    QPalette mp = m_mistakes->palette();
    mp.setColor(QPalette::WindowText,
                m_board.mistakes() > 0 ? QColor(kMistakeRed) : QColor(255, 255, 255, 153));
    m_mistakes->setPalette(mp);

    m_boardView->setVisible(!m_failed);
    m_failure->setVisible(m_failed);
    m_legend->setVisible(!m_failed);
    m_keypad->setVisible(!m_failed);
    m_boardView->boardChanged(/*newBoard=*/false);
    m_legend->refresh();

    const bool done = m_board.completed();
    m_completion->setVisible(done);
    if (done) {
        m_completionChoice->setText(qs(m_board.hiddenChoice().label));
        m_completionLine->setText(qs(m_spec.label) + QStringLiteral(" - ") + qs(m_pack.name));
    }
}

void GridletScreen::applyCompactness() {
    const int bodyHeight = height() - 56;
    const bool compact = bodyHeight < 800;
    if (compact != m_compact) {
        m_compact = compact;
        m_boardView->setCompact(compact);
        if (m_board.hasPuzzle()) {
            m_keypad->setSymbols(m_board.puzzle().symbols, m_board.size(), m_compact);
            applyTabOrder();
        }
    }
    if (auto* content = qobject_cast<QVBoxLayout*>(body()->itemAt(0)->layout())) {
        const int gap = bodyHeight < 700 ? 6 : compact ? 8 : 12;
        content->setSpacing(gap);
        const int side = compact ? 10 : 16;
        content->setContentsMargins(side, 4, side, compact ? 8 : 12);
    }
}

void GridletScreen::resizeEvent(QResizeEvent* event) {
    GamePage::resizeEvent(event);
    applyCompactness();
    refresh();
}

void GridletScreen::keyPressEvent(QKeyEvent* event) {
    if (handleBoardKey(event))
        return;
    GamePage::keyPressEvent(event);
}

bool GridletScreen::handleBoardKey(QKeyEvent* event) {
    // Keyboard play: arrows move the selection, 1..N enter a value, Backspace/Delete clear.
    const int n = m_board.size();
    if (n == 0)
        return false;
    const int key = event->key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        enterValue(key - Qt::Key_0);
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        clearSelected();
        return true;
    }
    const int at = m_board.selected().value_or(0);
    int row = at / n;
    int col = at % n;
    switch (key) {
        case Qt::Key_Left:
            col = (col + n - 1) % n;
            break;
        case Qt::Key_Right:
            col = (col + 1) % n;
            break;
        case Qt::Key_Up:
            row = (row + n - 1) % n;
            break;
        case Qt::Key_Down:
            row = (row + 1) % n;
            break;
        default:
            return false;
    }
    selectCell(m_board.selected() ? row * n + col : 0);
    return true;
}

QColor GridletScreen::entryColor(const QColor& tertiary) {
    // The player's right entries wear the theme's tertiary colour unless that reads as the
    // wrong-entry red; then white, so right and wrong never look alike.
    const QColor preferred = withOpacity(tertiary, 0.92);
    if (colorDistance(tertiary, QColor(kWrongRed)) >= kMinEntryColorDistance)
        return preferred;
    return withOpacity(Qt::white, 0.92);
}

double GridletScreen::colorDistance(const QColor& a, const QColor& b) {
    // The "redmean" weighted RGB distance: cheap and close enough to perceived difference.
    const double meanRed = (a.red() + b.red()) / 2.0;
    const double dr = a.red() - b.red();
    const double dg = a.green() - b.green();
    const double db = a.blue() - b.blue();
    return std::sqrt((2 + meanRed / 256) * dr * dr + 4 * dg * dg +
                     (2 + (255 - meanRed) / 256) * db * db);
}

QRect GridletScreen::cellRect(int index) const {
    return m_boardView->cellRect(index).toAlignedRect();
}

QCoro::Task<> GridletScreen::showRules() {
    const QColor tertiary = QColor::fromRgba(m_services.cosmetics.activeTheme().tertiary);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 24);
    layout->setSpacing(12);
    layout->addWidget(new JuiceTitle(QStringLiteral("Decode Your Choice"), tertiary, content), 0,
                      Qt::AlignHCenter);
    const std::vector<std::pair<char32_t, QString>> rules = {
        {game_icons::kGridOn,
         QStringLiteral("Every row, column, and outlined box uses each symbol once.")},
        {game_icons::kTouchApp,
         QStringLiteral("Select an open cell, then tap a symbol to place it.")},
        {game_icons::kAutoAwesome,
         QString::fromUtf8("Solve the grid to reveal Fate\u2019s hidden choice.")},
    };
    for (const auto& [icon, text] : rules) {
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("gridletRule"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#gridletRule { background: %1; border: 1px solid %2; "
                                          "border-radius: 14px; }")
                               .arg(withOpacity(tertiary, 0.12).name(QColor::HexArgb),
                                    withOpacity(tertiary, 0.35).name(QColor::HexArgb)));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        auto* glyph = gameLabel(iconText(icon), tertiary, 22, QFont::Normal, row);
        glyph->setFont(iconFont(22));
        h->addWidget(glyph);
        auto* label = gameLabel(text, Qt::white, 14, QFont::DemiBold, row);
        label->setWordWrap(true);
        h->addWidget(label, 1);
        layout->addWidget(row);
    }
    co_await showGameRulesSheet(this, content, QColor(0xFF10131A));
}

}  // namespace vaylo
