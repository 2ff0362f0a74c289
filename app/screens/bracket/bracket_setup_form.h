// The bracket's setup: the choices field, the bracket's size (4, 8 or 16) and the preset the
// field was last filled from (cleared by the user's own edit, a paste or a size without one), and
// the setup view built around them: an intro card, the field with its counter, the size and
// preset chips, "Paste", "Shuffle" and "START BRACKET".
//
// The field outlives every setup view: a view takes it in, releaseField() gives it back to the
// screen, hidden. Ownership: a child of the screen; `random` must outlive it.
// Threading: UI thread only.
#pragma once

#include "app/screens/bracket/bracket_presets.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QPlainTextEdit;

namespace vaylo {

class SeededRandom;

struct BracketSetupView {
    QWidget* view = nullptr;  // a scroll area
    QPushButton* start = nullptr;
};

class BracketSetupForm : public QObject {
public:
    static inline const QString kNothingToPasteMessage =
        QStringLiteral("Nothing to paste from clipboard");

    // `onStart` on "START BRACKET"; `onMessage` for what the user should read (an empty paste).
    BracketSetupForm(SeededRandom& random, std::function<void()> onStart,
                     std::function<void(const QString&)> onMessage, QWidget* screen);

    QPlainTextEdit* field() const { return m_field; }
    int targetSize() const { return m_targetSize; }
    std::optional<BracketPreset> activePreset() const { return m_activePreset; }

    QStringList parseOptions() const;
    // As many of the preset's pool as the size, shuffled, one per line.
    QString sampleFromPool(BracketPreset preset);
    void loadPreset(BracketPreset preset);
    void setTargetSize(int size);
    void pasteOptions();
    void shuffleEntries();

    // Builds the setup view in the screen; `startLabel` colours START's label.
    BracketSetupView buildView(const QColor& startLabel);
    void releaseField();

private:
    void setFieldText(const QString& text);

    QWidget* m_screen;
    SeededRandom& m_random;
    std::function<void()> m_onStart;
    std::function<void(const QString&)> m_onMessage;
    QPlainTextEdit* m_field;
    int m_targetSize = 8;
    std::optional<BracketPreset> m_activePreset;
    bool m_settingText = false;
    std::vector<QPointer<QPushButton>> m_sizeChips;
};

}  // namespace vaylo
