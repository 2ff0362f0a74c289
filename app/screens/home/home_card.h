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

signals:
    void infoRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMetrics();

    HomeCardSpec m_spec;
    HomeCardColors m_colors;
    QToolButton* m_info;
    HomeCardShadow* m_shadow;
};

}  // namespace vaylo
