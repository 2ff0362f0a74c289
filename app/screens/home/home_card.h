// A tool card of the home hub: its description and the widget that paints it.
#pragma once

#include "app/screens/home/home_layout.h"
#include "app/shell/app_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QToolButton;

namespace vaylo {

class HomeCardShadow;

enum class HomeTool { coinFlip, snapDecide, wheel, adventure, dice, duel, bracket, timeWasters };

// Which colour a card takes: a fixed one, or a role of the colour scheme.
struct HomeCardColor {
    enum class Source { fixed, schemePrimary, schemeSecondary, schemeTertiary };
    Source source = Source::fixed;
    QRgb value = 0;

    QColor resolve(const AppTheme& scheme) const;
};

struct HomeCardSpec {
    QString title;
    QString subtitle;
    QString emoji;
    char32_t icon;
    HomeCardColor firstColor;
    HomeCardColor secondColor;
    QString description;
    HomeTool tool;
};

// The eight cards in grid order.
const std::vector<HomeCardSpec>& homeCardSpecs();

// The colours a card paints with, for the colour theme and scheme it is built with.
struct HomeCardColors {
    QColor gradientStart;  // first colour 28 % toward the accent, at 88 %
    QColor gradientEnd;    // second colour 34 % toward the secondary, at 95 %
    QColor shadow;         // second colour 45 % toward the tertiary, at 32 %
    QColor backdrop;       // the page background the translucent gradient lies on
    QColor darkLabel;      // the theme's dark label, for text where white would not read
};

// What a card paints its text and info icon in, for its current size: each takes the shared
// readable-label rule against the gradient colours under it. Where a line of text crosses a
// stretch of gradient on which neither white nor the dark label reads everywhere, the card lays
// a black scrim under its text band, just dark enough for white to read.
struct HomeCardLabels {
    QColor title;
    QColor subtitle;
    QColor info;
};
HomeCardColors homeCardColors(const HomeCardSpec& spec, const CosmeticTheme& theme,
                              const AppTheme& scheme);

class HomeCardView : public QAbstractButton {
    Q_OBJECT
public:
    HomeCardView(const HomeCardSpec& spec, QWidget* parent = nullptr);

    const HomeCardSpec& spec() const { return m_spec; }
    void setColors(const HomeCardColors& colors);
    HomeCardMetrics metrics() const { return homeCardMetrics(height()); }
    QToolButton* infoButton() const { return m_info; }
    HomeCardLabels labels() {
        ensureLabels();
        return m_labels;
    }
    // The opacity of the black scrim under the text band (0: none), and the band's top edge.
    double scrimOpacity() {
        ensureLabels();
        return m_scrim;
    }
    double scrimTop() {
        ensureLabels();
        return m_scrimTop;
    }
    // The title's box at the current size, in card coordinates.
    QRectF titleRect() const;
    // The opaque colour the gradient shows at a point of the card.
    QColor fillAt(const QPointF& point) const;

signals:
    void infoRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyMetrics();
    void labelsChanged();
    void ensureLabels();
    void updateLabels();
    QFont titleFont() const;
    QFont subtitleFont() const;

    HomeCardSpec m_spec;
    HomeCardColors m_colors;
    HomeCardLabels m_labels;
    double m_scrim = 0;
    double m_scrimTop = 0;
    // Labels depend on the card's size: until the screen has given it one they are worked out
    // only when asked for, not for the placeholder size and colours of its construction.
    bool m_sized = false;
    bool m_labelsDirty = true;
    QToolButton* m_info;
    HomeCardShadow* m_shadow;
};

}  // namespace vaylo
