// The option workshop: the dialog that "Add Option" opens on the wheel. The user types an option
// of their own, asks for one random idea of a category, or for an instant mix; the dialog closes
// with that choice (or with none when closed). What the choice adds is decided by the wheel
// (textsForChoice, appendOptions).
//
// Threading: UI thread only.
#pragma once

#include "app/screens/wheel/option_workshop_model.h"

#include <QColor>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QGridLayout;
class QWidget;
class QLineEdit;
class QToolButton;

namespace vaylo {

class ContentScroll;
class Scheduler;
class WheelScreen;

class OptionWorkshop : public QWidget {
    Q_OBJECT
public:
    // `freeSlots`: 32 minus the options on the wheel. `darkLabel`: the theme's dark label, for the
    // send arrow on an accent that white does not read on.
    OptionWorkshop(QColor accent, QColor darkLabel, int freeSlots, QWidget* parent = nullptr);

    QLineEdit* entry() const { return m_entry; }
    QToolButton* sendButton() const { return m_send; }
    bool isSubmitting() const { return m_submitting; }
    // Tiles in order: the four categories, then the instant wheel.
    const std::vector<QWidget*>& tiles() const { return m_tiles; }

    // Closes with a choice of that kind and no text.
    void choose(WheelWorkshopKind kind);
    // Closes once with the trimmed text (the entry's when none is given); blank does nothing.
    void submitManual(std::optional<QString> text = std::nullopt);

    static QVariant encode(const WheelWorkshopChoice& choice);
    static std::optional<WheelWorkshopChoice> decode(const QVariant& result);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void closeWith(const QVariant& result);
    void placeTiles();

    QColor m_accent;
    bool m_submitting = false;
    bool m_twoColumns = false;
    QGridLayout* m_grid;
    QWidget* m_content;
    ContentScroll* m_scroll = nullptr;
    QLineEdit* m_entry;
    QToolButton* m_send;
    std::vector<QWidget*> m_tiles;
};

// Shows the workshop over the navigator that holds `context` and completes with the choice, or
// nullopt when it was closed without one.
QCoro::Task<std::optional<WheelWorkshopChoice>> showOptionWorkshop(QWidget* context, QColor accent,
                                                                   QColor darkLabel, int freeSlots);

// "Add Option" on the wheel: the stage gives way to its backdrop, the workshop opens a moment
// later (accent: the theme's tertiary colour), what the user chose is appended and announced,
// and the stage comes back 300 ms after the dialog closed; both waits run on `scheduler`.
// Nothing happens after the screen has gone.
QCoro::Task<> runOptionWorkshop(WheelScreen& screen, Scheduler& scheduler, QColor accent,
                                QColor darkLabel);

}  // namespace vaylo
