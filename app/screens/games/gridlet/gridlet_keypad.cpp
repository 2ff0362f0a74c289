/*
 * Builds and places the keypad's keys by hand. setSymbols deletes the old keys and creates one
 * KeypadKey per value plus a backspace key, each m_keySize square, and placeKeys puts them in
 * centred rows. heightForWidth and placeKeys use the same keys-per-row formula, so the height the
 * layout reserves matches the rows actually placed. Clicks go straight to the onValue and onClear
 * callbacks given at construction; the keypad holds no game state.
 */
#include "app/screens/games/gridlet/gridlet_keypad.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/gridlet/gridlet_paint.h"
#include "app/shell/app_fonts.h"

#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace vaylo {

using gridlet::qs;

namespace {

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
        // The fill alpha goes from 22 at rest to 44 when hovered or focused, and 70 while pressed.
        // Focus also thickens and brightens the border.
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

}  // namespace

GridletKeypad::GridletKeypad(std::function<void(int)> onValue, std::function<void()> onClear,
                             QWidget* parent)
    : QWidget(parent), m_onValue(std::move(onValue)), m_onClear(std::move(onClear)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GridletKeypad::setSymbols(const std::vector<GridletSymbol>& symbols, int count, bool compact) {
    // The old keys are deleted before the list is cleared. Pointers taken earlier from keys() no
    // longer point to live keys.
    qDeleteAll(m_keys);
    m_keys.clear();
    m_keySize = compact ? 42 : 48;
    for (int v = 1; v <= count; ++v) {
        // symbols must hold at least count entries, because value v reads symbols[v-1].
        const GridletSymbol& s = symbols[static_cast<std::size_t>(v - 1)];
        auto* key = makeKey(qs(s.emoji), emojiFont(m_keySize / 2));
        key->setAccessibleName(qs(s.label));
        key->setToolTip(qs(s.label));
        // v is captured by value, so each key reports its own 1-based value.
        connect(key, &QPushButton::clicked, this, [this, v] { m_onValue(v); });
    }
    auto* back = makeKey(iconText(game_icons::kBackspace), iconFont(m_keySize / 2));
    back->setAccessibleName(QStringLiteral("Clear cell"));
    back->setToolTip(QStringLiteral("Clear cell"));
    connect(back, &QPushButton::clicked, this, [this] { m_onClear(); });
    // Keys created after the keypad is already shown would stay hidden unless shown here.
    for (QPushButton* key : m_keys)
        key->show();
    placeKeys();
    updateGeometry();
}

int GridletKeypad::heightForWidth(int w) const {
    // Keys per row: how many key-plus-gap steps fit when the last key needs no trailing gap, with
    // a minimum of one. Example: width 400, key 48, gap 8 gives 408/56 = 7 per row. Ten keys then
    // take 2 rows, 2*48 + 8 = 104 px.
    const int perRow = std::max(1, (w + kGap) / (m_keySize + kGap));
    const int rows = (int(m_keys.size()) + perRow - 1) / perRow;
    return rows * m_keySize + std::max(0, rows - 1) * kGap;
}

void GridletKeypad::resizeEvent(QResizeEvent*) {
    placeKeys();
    // A new width that changes the rows re-runs the layout with the keypad's new height.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

QPushButton* GridletKeypad::makeKey(const QString& text, const QFont& font) {
    auto* key = new KeypadKey(text, font, this);
    key->setFixedSize(m_keySize, m_keySize);
    m_keys.push_back(key);
    return key;
}

void GridletKeypad::placeKeys() {
    const int perRow = std::max(1, (width() + kGap) / (m_keySize + kGap));
    const int count = int(m_keys.size());
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow;
        // A short last row is centred on its own width. Example: 10 keys at 7 per row leave 3
        // keys, 160 px wide, starting at (400-160)/2 = 120.
        const int inRow = std::min(perRow, count - row * perRow);
        const int rowWidth = inRow * m_keySize + (inRow - 1) * kGap;
        const int x = (width() - rowWidth) / 2 + (i % perRow) * (m_keySize + kGap);
        m_keys[static_cast<std::size_t>(i)]->move(x, row * (m_keySize + kGap));
    }
}

}  // namespace vaylo
