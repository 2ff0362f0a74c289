// The stateless pieces of the wheel screen's view: the ready card, the winner banner, the
// pointer readout and the backdrop shown in place of the stage while the option workshop is up.
// Each is built from the values it shows and repainted when they change.
//
// Threading: UI thread only.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>

class QPainter;
class QToolButton;

namespace vaylo {

class AnimationController;
class ClampedText;
class JuiceButton;
class JuicyResultText;

// The screen's round icon buttons (toolbar, list, banner): focusable, named by their tooltip.
QToolButton* wheelIconButton(QWidget* parent, char32_t icon, const QString& tooltip,
                             const QColor& color = Qt::white, int size = 24);

class WheelReadyCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kIdleTitle = QStringLiteral("GRAB THE WHEEL");
    static inline const QString kIdleLine = QStringLiteral("Drag the rim, rip it, or tap to spin.");
    static inline const QString kBusyTitle = QStringLiteral("FATE IS MOVING");
    static inline const QString kBusyLine = QStringLiteral("Detents click. The pointer decides.");

    explicit WheelReadyCard(QWidget* parent = nullptr);
    void setValues(const QColor& color, bool busy);
    bool busy() const { return m_busy; }
    QSize sizeHint() const override { return {320, 84}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    bool m_busy = false;
};

class WheelWinnerBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactWidth = 390;

    struct Actions {
        std::function<void()> share;
        std::function<void()> main;
        std::function<void()> spinAgain;  // only for openers that accept the winner
    };

    // `accepts`: the main button reads "GO" (and a separate spin-again button exists), else
    // "AGAIN".
    WheelWinnerBanner(const QString& winner, const QColor& color, bool accepts, Actions actions,
                      QWidget* parent = nullptr);
    const QString& winner() const { return m_winner; }
    bool isCompact() const { return width() < kCompactWidth; }
    JuiceButton* mainButton() const { return m_main; }
    QToolButton* shareButton() const { return m_share; }
    QToolButton* spinAgainButton() const { return m_again; }
    // Spin-again and the main button (sharing stays available).
    void setActionsEnabled(bool enabled);
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();

    QString m_winner;
    QColor m_color;
    QWidget* m_text;
    JuicyResultText* m_result;
    QToolButton* m_share;
    QToolButton* m_again = nullptr;
    JuiceButton* m_main;
};

// The pill naming the option under the pointer; a new number cross-fades from the old pill over
// kFadeDuration (at once under reduced motion).
class WheelPointerReadout : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFadeDuration{120};

    explicit WheelPointerReadout(QWidget* parent = nullptr);
    void setValues(int number, const QString& text, const QColor& color);
    const QString& text() const { return m_text; }
    // 0 .. 1: how far the current pill has faded in over the previous one.
    double fade() const;
    QSize sizeHint() const override { return {430, 54}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPill(QPainter& p, int number, const QString& text);

    int m_number = 0;
    QString m_text;
    QColor m_color;
    int m_leavingNumber = 0;
    QString m_leavingText;
    AnimationController* m_fade;
};

class WheelWorkshopBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit WheelWorkshopBackdrop(QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

// One option of the list: its number, its text and a remove button.
class WheelOptionRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTextLines = 3;

    WheelOptionRow(int index, const QString& text, const QColor& primary, const QColor& accent,
                   QWidget* parent = nullptr);
    QToolButton* removeButton() const { return m_remove; }
    ClampedText* textView() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_index;
    QColor m_primary;
    QColor m_accent;
    ClampedText* m_text;
    QToolButton* m_remove;
};

// The panel's translucent black and its border line (left when wide, top when narrow).
class WheelPanelFrame : public QWidget {
    Q_OBJECT
public:
    explicit WheelPanelFrame(QWidget* parent = nullptr);
    void setLook(bool wide, const QColor& tertiary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_wide = false;
    QColor m_tertiary;
};

// The option list's darker well.
class WheelListWell : public QWidget {
    Q_OBJECT
public:
    explicit WheelListWell(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vaylo
