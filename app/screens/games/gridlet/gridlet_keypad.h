// The Gridlet keypad: a square key per symbol value and a backspace key, centred and wrapping
// onto more rows when narrow. Its height follows its width.
//
// Threading: UI thread only.
#pragma once

#include "app/game/gridlet_generator.h"

#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;

namespace vaylo {

class GridletKeypad : public QWidget {
public:
    GridletKeypad(std::function<void(int)> onValue, std::function<void()> onClear, QWidget* parent);

    // Rebuilds the keys: values 1..count with their symbols, then backspace.
    void setSymbols(const std::vector<GridletSymbol>& symbols, int count, bool compact);
    const std::vector<QPushButton*>& keys() const { return m_keys; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return {400, heightForWidth(width() > 0 ? width() : 400)}; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    static constexpr int kGap = 8;
    QPushButton* makeKey(const QString& text, const QFont& font);
    void placeKeys();

    std::function<void(int)> m_onValue;
    std::function<void()> m_onClear;
    std::vector<QPushButton*> m_keys;
    int m_keySize = 48;
};

}  // namespace vaylo
