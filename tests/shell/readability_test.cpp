// Labels on theme fills stay readable in every theme, and the shared controls look different
// when disabled and when under the pointer. Contrast is the WCAG 2 ratio, computed here from the
// colours each view actually paints with.
#include "app/live_home_actions.h"
#include "app/screens/adventure/adventure_guestbook_service.h"
#include "app/screens/adventure/adventure_guestbook_sheet.h"
#include "app/screens/adventure/adventure_screen.h"
#include "app/screens/duel/duel_winner_view.h"
#include "app/screens/games/gridlet/gridlet_screen.h"
#include "app/screens/games/rozar_izide/match_cache_screen.h"
#include "app/screens/home/home_card.h"
#include "app/screens/wheel/option_workshop.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/shell/material_colors.h"
#include "app/widgets/bar_icon_button.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/share_result_button.h"
#include "tests/shell/label_reading.h"
#include "tests/shell/screen_states.h"
#include "tests/shell/tool_services.h"
#include "tests/support/settle.h"
#include "tests/support/wait.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vaylo {
namespace {

TEST(LabelContrast, RatiosAndSizeClassesFollowWcag) {
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x777777), QColor(0x777777)), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x767676), Qt::white), 4.54, 0.01);  // the usual grey limit
    EXPECT_NEAR(contrastRatio(QColor(0xE08050), Qt::white), 2.85, 0.01);  // Classic Ember's accent
    EXPECT_NEAR(contrastRatio(QColor(0xC6FF3E), Qt::white), 1.18, 0.01);  // Volt Surge's accent

    struct Row {
        double px;
        int weight;
        LabelSize size;
    };
    for (const Row& r :
         {Row{16, QFont::Normal, LabelSize::normal},
          Row{18, QFont::Bold, LabelSize::normal},  // 13.5 pt bold
          Row{18.67, QFont::Bold, LabelSize::large}, Row{20, QFont::Black, LabelSize::large},
          Row{23.9, QFont::Normal, LabelSize::normal}, Row{24, QFont::Normal, LabelSize::large}}) {
        EXPECT_EQ(labelSizeOf(r.px, r.weight), r.size) << r.px << " px, weight " << r.weight;
    }
}

TEST(LabelContrast, WhiteStaysWhereItReadsAndTheDarkLabelTakesOverElsewhere) {
    const CosmeticTheme& classic = CosmeticService::themeById("classic");
    const QColor dark = darkLabelColor(classic);
    EXPECT_EQ(dark, QColor(0x071018));
    EXPECT_EQ(labelColorOn(QColor(0x1A237E), classic), QColor(Qt::white));  // deep indigo
    EXPECT_EQ(labelColorOn(QColor(0xE08050), classic), dark);
    // 3.5:1 is enough for large text only.
    const QColor mid(0x9E7EAE);
    ASSERT_GT(contrastRatio(mid, Qt::white), 3.0);
    ASSERT_LT(contrastRatio(mid, Qt::white), 4.5);
    EXPECT_EQ(labelColorOn(mid, classic, LabelSize::large), QColor(Qt::white));
    EXPECT_EQ(labelColorOn(mid, classic, LabelSize::normal), dark);
    // A label over a gradient answers to its worst colour.
    EXPECT_EQ(labelColorOn({QColor(0x1A237E), QColor(0xFFD93D)}, classic), dark);
}

TEST(Readability, RaisedButtonLabelsReadOnTheAccentInEveryThemeAndState) {
    for (const CosmeticTheme& theme : CosmeticService::themes()) {
        const AppTheme look = AppTheme::fromCosmetic(theme);
        const QColor accent = QColor::fromRgba(theme.accent);
        EXPECT_EQ(look.buttonBackground, accent) << theme.id.toStdString();
        for (const QColor& fill :
             {accent, look.buttonHoverBackground, look.buttonPressedBackground}) {
            EXPECT_GE(contrastRatio(look.buttonForeground, fill), 4.5)
                << theme.id.toStdString() << " label " << look.buttonForeground.name().toStdString()
                << " on " << fill.name().toStdString();
        }
        // The adventure screen and the themes sheet take the same rule.
        EXPECT_EQ(raisedButtonLabel(theme), look.buttonForeground);
    }
}

// The title, subtitle and info icon of every card, in every theme and at every size tier, read
// against the gradient colours under them (the card's gradient laid over the page background).
TEST(Readability, HomeCardLabelsReadOnTheirGradientInEveryTheme) {
    struct Size {
        int w, h;
    };
    const std::vector<Size> sizes = {{160, 100}, {300, 130}, {200, 200}, {420, 180}, {150, 290}};
    for (const CosmeticTheme& theme : CosmeticService::themes()) {
        const AppTheme scheme = AppTheme::fromCosmetic(theme);
        const QColor page = QColor::fromRgba(theme.background);
        for (const HomeCardSpec& spec : homeCardSpecs()) {
            const HomeCardColors colors = homeCardColors(spec, theme, scheme);
            for (const Size& size : sizes) {
                HomeCardView card(spec);
                card.resize(size.w, size.h);
                card.setColors(colors);
                const HomeCardLabels labels = card.labels();
                // The gradient's colour at a point, worked out from the diagonal here, with the
                // card's scrim over its text band.
                auto under = [&](QPointF p) {
                    const double t = std::clamp((p.x() * size.w + p.y() * size.h) /
                                                    double(size.w * size.w + size.h * size.h),
                                                0.0, 1.0);
                    const QColor start = composite(colors.gradientStart, page);
                    const QColor end = composite(colors.gradientEnd, page);
                    const QColor fill = lerpColor(start, end, t);
                    return p.y() >= card.scrimTop()
                               ? composite(withOpacity(Qt::black, card.scrimOpacity()), fill)
                               : fill;
                };
                const std::string where = theme.id.toStdString() + " " + spec.title.toStdString() +
                                          " " + std::to_string(size.w) + "x" +
                                          std::to_string(size.h);
                const QRectF title = card.titleRect();
                const HomeCardMetrics m = card.metrics();
                const double needed = minimumContrast(labelSizeOf(m.titleSize, QFont::Black));
                for (QPointF corner :
                     {title.topLeft(), title.topRight(), title.bottomLeft(), title.bottomRight()}) {
                    const QColor fill = under(corner);
                    EXPECT_GE(contrastRatio(labels.title, fill), needed) << where << " title";
                }
                if (m.showSubtitle) {
                    for (double x : {14.0, size.w / 2.0, size.w - 14.0}) {
                        const QColor fill = under(QPointF(x, size.h - 20));
                        EXPECT_GE(contrastRatio(labels.subtitle, fill), 4.5)
                            << where << " subtitle";
                    }
                }
                const QColor infoFill = under(card.infoButton()->geometry().center());
                EXPECT_GE(contrastRatio(labels.info, infoFill), 3.0) << where << " info icon";
            }
        }
    }
}

// How two renderings of the same size differ: the mean absolute channel difference (0..255),
// and the share of pixels that changed by 40 or more (a recoloured label is a small area that
// changes a lot; a tinted background is a large one that changes a little).
struct Difference {
    double mean = 0;
    double changedShare = 0;
    bool clear() const { return mean >= 4.0 || changedShare >= 0.02; }
};

Difference difference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    Difference d;
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const double pixel = (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                                  std::abs(qBlue(p) - qBlue(q))) /
                                 3.0;
            d.mean += pixel;
            changed += pixel >= 40 ? 1 : 0;
        }
    }
    const double n = double(a.width()) * a.height();
    d.mean /= n;
    d.changedShare = changed / n;
    return d;
}

std::ostream& operator<<(std::ostream& out, const Difference& d) {
    return out << "mean " << d.mean << ", changed " << d.changedShare * 100 << " %";
}

// A page with the root view's palette and style sheet, as every screen sees them.
class ThemedPage : public QWidget {
public:
    explicit ThemedPage(const CosmeticTheme& theme) {
        const AppTheme look = AppTheme::fromCosmetic(theme);
        setPalette(look.palette());
        setStyleSheet(look.styleSheet());
        setAutoFillBackground(true);
        resize(300, 200);
        new QVBoxLayout(this);
    }
    template <typename W>
    W* add(W* widget) {
        static_cast<QVBoxLayout*>(layout())->addWidget(widget, 0, Qt::AlignLeft);  // own size
        return widget;
    }
    QImage shot(QWidget* w) {
        ensurePolished();
        // Through the page, so the button shows over the page background as on screen.
        return grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

void setHovered(QWidget* w, bool hovered) {
    w->setAttribute(Qt::WA_UnderMouse, hovered);
    // Push buttons take their hover from where the pointer moves inside them.
    const QPointF at = hovered ? QPointF(w->rect().center()) : QPointF(-10, -10);
    QHoverEvent event(hovered ? QEvent::HoverEnter : QEvent::HoverLeave, at, w->mapToGlobal(at),
                      QPointF(-1, -1));
    QApplication::sendEvent(w, &event);
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

TEST(Readability, RaisedAndFlatButtonsShowDisabledAndHoverInEveryTheme) {
    for (const CosmeticTheme& theme : CosmeticService::themes()) {
        ThemedPage page(theme);
        auto* raised = page.add(new QPushButton(QStringLiteral("Use")));
        auto* flat = page.add(new QPushButton(QStringLiteral("Done")));
        flat->setFlat(true);
        page.show();
        QApplication::setActiveWindow(&page);
        for (QPushButton* button : {raised, flat}) {
            const std::string what =
                theme.id.toStdString() + (button->isFlat() ? " flat" : " raised");
            const QImage enabled = page.shot(button);
            button->setEnabled(false);
            const QImage disabled = page.shot(button);
            button->setEnabled(true);
            setHovered(button, true);
            const QImage hovered = page.shot(button);
            setHovered(button, false);
            EXPECT_TRUE(difference(enabled, disabled).clear())
                << what << " disabled: " << difference(enabled, disabled);
            EXPECT_TRUE(difference(enabled, hovered).clear())
                << what << " hovered: " << difference(enabled, hovered);
            // A click's focus draws nothing: the navigator's ring marks keyboard focus only.
            button->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(button->hasFocus());
            EXPECT_EQ(difference(enabled, page.shot(button)).mean, 0.0) << what << " focused";
            button->clearFocus();
        }
    }
}

// The home screen colours its cards before it gives them their size, and changes both while they
// are shown: whatever the order, a card's labels, scrim and info icon are those of its current
// size and colours.
TEST(Readability, HomeCardLabelsFollowTheLatestSizeAndColours) {
    const HomeCardSpec& spec = homeCardSpecs()[1];
    struct Look {
        HomeCardLabels labels;
        double scrim = 0;
        qint64 icon = 0;
    };
    auto lookOf = [](HomeCardView& card) {
        const HomeCardLabels labels = card.labels();
        return Look{labels, card.scrimOpacity(), card.infoButton()->icon().cacheKey()};
    };
    auto colorsIn = [&](const CosmeticTheme& theme) {
        return homeCardColors(spec, theme, AppTheme::fromCosmetic(theme));
    };
    // Worked out afresh: sized first, then coloured.
    auto reference = [&](const CosmeticTheme& theme, QSize size) {
        HomeCardView card(spec);
        card.resize(size);
        card.setColors(colorsIn(theme));
        return lookOf(card);
    };
    auto same = [](const Look& a, const Look& b) {
        return a.labels.title == b.labels.title && a.labels.subtitle == b.labels.subtitle &&
               a.labels.info == b.labels.info && a.scrim == b.scrim && a.icon == b.icon;
    };
    // Two themes and two sizes (two size tiers: other icon sizes) that look different.
    const QSize large(320, 200);
    const QSize small(170, 100);
    const auto& themes = CosmeticService::themes();
    const CosmeticTheme& first = themes.front();
    const CosmeticTheme* second = nullptr;
    for (const CosmeticTheme& theme : themes)
        if (!same(reference(theme, large), reference(first, large)))
            second = &theme;
    ASSERT_NE(second, nullptr);
    ASSERT_FALSE(same(reference(first, small), reference(first, large)));

    ThemedPage page(first);
    auto* card = page.add(new HomeCardView(spec));
    card->setColors(colorsIn(first));  // before any size, as the home screen does
    card->setFixedSize(large);
    page.resize(400, 300);
    page.show();
    QApplication::processEvents();
    EXPECT_TRUE(same(lookOf(*card), reference(first, large)));
    card->setColors(colorsIn(*second));  // a theme change on screen
    EXPECT_TRUE(same(lookOf(*card), reference(*second, large)));
    card->setFixedSize(small);  // a resize on screen
    QApplication::processEvents();
    EXPECT_TRUE(same(lookOf(*card), reference(*second, small)));

    // Hidden: coloured, sized without a resize event and asked, then both again.
    HomeCardView hidden(spec);
    hidden.setColors(colorsIn(first));
    hidden.resize(large);
    EXPECT_TRUE(same(lookOf(hidden), reference(first, large)));
    hidden.setColors(colorsIn(*second));
    hidden.resize(small);
    EXPECT_TRUE(same(lookOf(hidden), reference(*second, small)));
}

TEST(Readability, IconButtonsAndHomeCardsLightUpUnderThePointer) {
    for (const CosmeticTheme& theme : CosmeticService::themes()) {
        ThemedPage page(theme);
        QToolButton* icon = page.add(barIconButton(0xE8B8, QStringLiteral("Settings"), nullptr));
        auto* card = page.add(new HomeCardView(homeCardSpecs()[2]));
        card->setColors(homeCardColors(homeCardSpecs()[2], theme, AppTheme::fromCosmetic(theme)));
        card->setFixedSize(200, 140);
        page.resize(300, 260);
        page.show();
        QApplication::setActiveWindow(&page);
        for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(card)}) {
            const QImage rest = page.shot(w);
            setHovered(w, true);
            EXPECT_TRUE(difference(rest, page.shot(w)).clear())
                << theme.id.toStdString() << " " << w->metaObject()->className() << ": "
                << difference(rest, page.shot(w));
            setHovered(w, false);
            EXPECT_EQ(difference(rest, page.shot(w)).mean, 0.0);
            w->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(w->hasFocus());
            EXPECT_EQ(difference(rest, page.shot(w)).mean, 0.0) << "no ring after a click";
            w->clearFocus();
        }
        icon->setEnabled(false);
        const QImage off = page.shot(icon);
        icon->setEnabled(true);
        EXPECT_TRUE(difference(off, page.shot(icon)).clear())
            << theme.id.toStdString() << ": " << difference(off, page.shot(icon));
    }
}

// The home share button carries the theme's accent and tertiary: its label reads on both ends.
TEST(Readability, ShareButtonLabelsReadOnTheirFillInEveryTheme) {
    test::TestAppServices services;
    for (const CosmeticTheme& theme : CosmeticService::themes()) {
        ThemedPage page(theme);
        ShareRequest request;
        request.colors = {QColor::fromRgba(theme.accent), QColor::fromRgba(theme.tertiary)};
        auto* share = page.add(new ShareResultButton(request, QStringLiteral("Share Vaylo"),
                                                     /*compact=*/false, nullptr, services.shares));
        const QColor pageColor = QColor::fromRgba(theme.background);
        const QColor start = composite(withOpacity(request.colors[0], 0.86), pageColor);
        const QColor end = composite(withOpacity(request.colors[1], 0.62), pageColor);
        QColor shade(Qt::black);
        shade.setAlphaF(float(share->labelScrim()));
        for (double t : {0.3, 0.5, 0.7}) {
            const QColor fill = composite(shade, lerpColor(start, end, t));
            EXPECT_GE(contrastRatio(share->labelColor(), fill), 4.5) << theme.id.toStdString();
        }
    }
}

// The colour of a glyph picture: that of its most opaque pixel.
QColor inkOf(const QIcon& icon, QIcon::Mode mode) {
    const QImage image =
        icon.pixmap(QSize(18, 18), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > alpha) {
                alpha = qAlpha(image.pixel(x, y));
                ink = QColor::fromRgb(image.pixel(x, y));
            }
    return ink;
}

TEST(Readability, AButtonGlyphTakesItsLabelColourAndFollowsTheTheme) {
    const auto& themes = CosmeticService::themes();
    ThemedPage page(themes[0]);
    auto* button = page.add(new QPushButton(QStringLiteral("Spin the Wheel")));
    setLabelGlyph(button, 0xEB40, 18);
    page.show();
    for (const CosmeticTheme& theme : themes) {
        const AppTheme look = AppTheme::fromCosmetic(theme);
        page.setPalette(look.palette());
        page.setStyleSheet(look.styleSheet());
        QApplication::processEvents();
        EXPECT_EQ(inkOf(button->icon(), QIcon::Normal).rgb(), look.buttonForeground.rgb())
            << theme.id.toStdString();
        EXPECT_EQ(inkOf(button->icon(), QIcon::Disabled).rgb(), look.buttonDisabledForeground.rgb())
            << theme.id.toStdString();
    }
}

QAbstractButton* buttonNamed(QWidget* root, const QString& name) {
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

// Buttons with a fill of their own, taken from the real screens: the bracket's START BRACKET
// (deep orange) and the wheel workshop's send arrow (the theme's tertiary). Their label and glyph
// take the readable label in every theme. On the bracket setup and Gridlet, every glyph on a
// button is drawn in that button's label colour.
TEST(Readability, ButtonsOnTheirOwnFillAndTheirGlyphsReadInEveryTheme) {
    auto inkMatchesLabel = [](QAbstractButton* b, const std::string& where) {
        const QColor label = b->palette().color(QPalette::Active, QPalette::ButtonText);
        const QColor ink = inkOf(b->icon(), QIcon::Normal);
        // A dark glyph's inkiest pixel may round one step off its colour.
        const int off =
            std::max({std::abs(ink.red() - label.red()), std::abs(ink.green() - label.green()),
                      std::abs(ink.blue() - label.blue())});
        EXPECT_LE(off, 2) << where << " '" << b->accessibleName().toStdString() << "' ink "
                          << ink.name().toStdString() << ", label " << label.name().toStdString();
    };
    for (const CosmeticTheme& theme : CosmeticService::themes()) {
        const std::string id = theme.id.toStdString();
        const AppTheme look = AppTheme::fromCosmetic(theme);
        test::ToolServices services;
        auto selected = services.cosmetics.selectTheme(theme.id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return selected.isReady(); }, test::kHangMs)) << id;
        ThemedPage page(theme);
        page.resize(420, 900);
        QWidget* bracket = page.add(services.actions.makeToolScreen(HomeTool::bracket));
        bracket->setFixedSize(400, 700);
        QWidget* gridlet = page.add(new GridletScreen(services.app));
        gridlet->setFixedSize(400, 700);
        page.show();
        QApplication::processEvents();

        QAbstractButton* start = buttonNamed(bracket, QStringLiteral("START BRACKET"));
        ASSERT_NE(start, nullptr) << id;
        const QColor startLabel = start->palette().color(QPalette::Active, QPalette::ButtonText);
        EXPECT_GE(contrastRatio(startLabel, QColor::fromRgba(material::deepOrange600)), 4.5) << id;
        EXPECT_TRUE(startLabel == QColor(Qt::white) || startLabel == look.darkLabel)
            << id << " " << startLabel.name().toStdString();
        for (QWidget* screen : {bracket, gridlet}) {
            int glyphs = 0;
            for (auto* b : screen->findChildren<QAbstractButton*>()) {
                if (!b->isVisibleTo(screen) || b->icon().isNull() ||
                    qobject_cast<QToolButton*>(b))  // app-bar icons: white on the bar
                    continue;
                inkMatchesLabel(b, id + " " + screen->metaObject()->className());
                ++glyphs;
            }
            EXPECT_GE(glyphs, 2) << id;
        }

        // The workshop opens on the theme's tertiary; its arrow reads there.
        const QColor tertiary = QColor::fromRgba(theme.tertiary);
        auto* workshop = page.add(new OptionWorkshop(tertiary, look.darkLabel, 32));
        workshop->entry()->setText(QStringLiteral("Tacos"));
        QApplication::processEvents();
        QToolButton* send = workshop->sendButton();
        ASSERT_TRUE(send->isEnabled());
        const QColor sendLabel = send->palette().color(QPalette::Active, QPalette::ButtonText);
        EXPECT_GE(contrastRatio(sendLabel, tertiary), 4.5)
            << id << " " << sendLabel.name().toStdString() << " on "
            << tertiary.name().toStdString();
        inkMatchesLabel(send, id + " workshop");
    }
}

using ReadContext = test::StateContext;

struct ReadRow {
    const char* name;
    std::function<QWidget*(ReadContext&)> make;
    // Drives the pushed screen into the row's state; null: the state it opens in.
    std::function<bool(ReadContext&, QWidget*)> reach = nullptr;
};

template <typename T>
std::function<bool(ReadContext&, QWidget*)> reachOn(std::function<bool(ReadContext&, T&)> fn) {
    return [fn](ReadContext& c, QWidget* screen) {
        T* typed = qobject_cast<T*>(screen);
        if (!typed)
            typed = screen->findChild<T*>();
        return typed && fn(c, *typed);
    };
}

QWidget* toolIn(ReadContext& c, HomeTool tool) {
    return c.services.actions.makeToolScreen(tool);
}

// Every screen the sweep reads, in every state a user reaches on it. The coin, dice and wheel
// draw their rooms through GL, which the offscreen platform does not, and are not read here.
const std::vector<ReadRow>& readRows() {
    static const std::vector<ReadRow> rows = {
        {"snap", [](ReadContext& c) { return toolIn(c, HomeTool::snapDecide); }},
        {"adventure tuned", [](ReadContext& c) { return toolIn(c, HomeTool::adventure); },
         reachOn<AdventureScreen>([](ReadContext&, AdventureScreen& s) {
             for (auto* b : s.findChildren<QPushButton*>())
                 if (b->accessibleName() == QStringLiteral("TUNE THE ADVENTURE") && b->isVisible())
                     b->click();
             return true;
         })},
        {"adventure guestbook sheet", [](ReadContext& c) { return toolIn(c, HomeTool::adventure); },
         reachOn<AdventureScreen>([](ReadContext& c, AdventureScreen& s) {
             s.destinationField()->setText(QStringLiteral("Lisbon"));
             fireAndForget(s.showGuestbook(), "ReadabilityTest");
             return QTest::qWaitFor([&] { return c.nav->depth() == 3; }, test::kHangMs);
         })},
        {"duel setup", [](ReadContext& c) { return toolIn(c, HomeTool::duel); }},
        {"duel game", [](ReadContext& c) { return toolIn(c, HomeTool::duel); },
         reachOn<DuelScreen>([](ReadContext&, DuelScreen& s) { return test::duelToGame(s); })},
        {"duel winner", [](ReadContext& c) { return toolIn(c, HomeTool::duel); },
         reachOn<DuelScreen>([](ReadContext&, DuelScreen& s) { return test::duelToWinner(s); })},
        {"bracket setup", [](ReadContext& c) { return toolIn(c, HomeTool::bracket); }},
        {"bracket battle", [](ReadContext& c) { return toolIn(c, HomeTool::bracket); },
         reachOn<BracketScreen>(
             [](ReadContext&, BracketScreen& s) { return test::bracketToBattle(s); })},
        {"bracket final", [](ReadContext& c) { return toolIn(c, HomeTool::bracket); },
         reachOn<BracketScreen>([](ReadContext&, BracketScreen& s) {
             return test::bracketToFinal(s, ReadContext::realTime());
         })},
        {"bracket champion", [](ReadContext& c) { return toolIn(c, HomeTool::bracket); },
         reachOn<BracketScreen>([](ReadContext&, BracketScreen& s) {
             return test::bracketToChampion(s, ReadContext::realTime());
         })},
        {"games hub", [](ReadContext& c) { return toolIn(c, HomeTool::timeWasters); }},
        {"gridlet", [](ReadContext& c) -> QWidget* { return new GridletScreen(c.playedGames()); }},
        // The title line at its longest and the count in its red, with one wrong entry.
        {"gridlet full 9x9 with a mistake",
         [](ReadContext& c) -> QWidget* { return new GridletScreen(c.playedGames()); },
         reachOn<GridletScreen>([](ReadContext&, GridletScreen& s) {
             s.newPuzzle(GridletSpec::presets().back());
             const GridletBoard& board = s.board();
             for (int cell = 0; cell < board.cellCount(); ++cell) {
                 if (board.isLocked(cell))
                     continue;
                 s.selectCell(cell);
                 s.enterValue(board.puzzle().solution[std::size_t(cell)] % board.size() + 1);
                 break;
             }
             return board.mistakes() == 1 && s.mistakesText() == QStringLiteral("1 mistake");
         })},
        {"gridlet solved",
         [](ReadContext& c) -> QWidget* { return new GridletScreen(c.playedGames()); },
         reachOn<GridletScreen>([](ReadContext& c, GridletScreen& s) {
             return test::solveGridlet(s, c.virtualTime());
         })},
        {"rozar izide",
         [](ReadContext& c) -> QWidget* { return new MatchCacheScreen(c.playedGames(), 3); }},
        {"rozar izide matched",
         [](ReadContext& c) -> QWidget* { return new MatchCacheScreen(c.playedGames(), 3); },
         reachOn<MatchCacheScreen>([](ReadContext& c, MatchCacheScreen& s) {
             return test::clearMatchCache(s, c.virtualTime());
         })},
        {"dazod avuzod",
         [](ReadContext& c) -> QWidget* { return new LuckyLadderRaceScreen(c.playedGames()); }},
        {"dazod avuzod won",
         [](ReadContext& c) -> QWidget* { return test::scriptedRace(c.playedGames(), true); },
         reachOn<LuckyLadderRaceScreen>([](ReadContext& c, LuckyLadderRaceScreen& s) {
             return test::finishRace(s, c.virtualTime()) && s.race().winner() &&
                    *s.race().winner() == "You";
         })},
        {"dazod avuzod lost",
         [](ReadContext& c) -> QWidget* { return test::scriptedRace(c.playedGames(), false); },
         reachOn<LuckyLadderRaceScreen>([](ReadContext& c, LuckyLadderRaceScreen& s) {
             return test::finishRace(s, c.virtualTime()) && s.race().winner() &&
                    *s.race().winner() == "Fate";
         })},
        {"rizoz azaz",
         [](ReadContext& c) -> QWidget* {
             return new QuestRollScreen(c.playedGames(), test::scriptedQuestOptions());
         }},
        {"history", [](ReadContext& c) { return c.services.actions.makeHistoryScreen(); }},
    };
    return rows;
}

// Every label a screen shows reads on what lies under it, in every theme and every state of the
// table above, with the screen pushed on a navigator in a page themed as the app themes it. A
// case per theme, so the sanitizer build's shards share the themes out.
class EveryLabelReads : public ::testing::TestWithParam<int> {};

TEST_P(EveryLabelReads, OnEveryScreenInTheTheme) {
    setReducedMotionOverride(true);
    const CosmeticTheme& theme = CosmeticService::themes().at(std::size_t(GetParam()));
    const std::string id = theme.id.toStdString();
    int checked = 0;
    for (const ReadRow& row : readRows()) {
        ReadContext context;
        auto selected = context.services.cosmetics.selectTheme(theme.id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return selected.isReady(); }, test::kHangMs)) << id;
        ThemedPage page(theme);
        page.resize(400, 700);
        context.nav = new Navigator(Scheduler::system(), &page);
        context.nav->setGeometry(0, 0, 400, 700);
        context.nav->setRoot(new QWidget());
        page.show();
        QWidget* screen = row.make(context);
        (void)context.nav->push(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.nav->depth() == 2; }, test::kHangMs));
        QApplication::processEvents();
        const std::string where = id + " " + row.name;
        if (row.reach) {
            ASSERT_TRUE(row.reach(context, screen)) << where << " not reached";
        }
        ASSERT_TRUE(test::waitForLayout(page)) << where;
        test::expectLabelsRead(&page, context.nav->currentRoute(), where, &checked);
        context.nav = nullptr;
    }
    EXPECT_GE(checked, 40) << id;
    setReducedMotionOverride(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(EveryTheme, EveryLabelReads,
                         ::testing::Range(0, int(CosmeticService::themes().size())));

// A home card's title and subtitle take one colour: never a white title over a dark subtitle.
TEST(Readability, AHomeCardsTitleAndSubtitleShareOneColour) {
    for (const CosmeticTheme& theme : CosmeticService::themes()) {
        const AppTheme scheme = AppTheme::fromCosmetic(theme);
        for (const HomeCardSpec& spec : homeCardSpecs()) {
            for (QSize size :
                 {QSize(160, 110), QSize(300, 130), QSize(420, 180), QSize(200, 200)}) {
                HomeCardView card(spec);
                card.resize(size);
                card.setColors(homeCardColors(spec, theme, scheme));
                ASSERT_TRUE(card.metrics().showSubtitle);
                EXPECT_EQ(card.labels().title, card.labels().subtitle)
                    << theme.id.toStdString() << " " << spec.title.toStdString();
            }
        }
    }
}

// The style draws no focus rectangle of its own inside a control, however the focus came: the
// navigator's ring is the one mark of keyboard focus.
TEST(Readability, TheStyleDrawsNoFocusRectangleInsideControls) {
    for (const CosmeticTheme& theme : CosmeticService::themes()) {
        ThemedPage page(theme);
        auto* raised = page.add(new QPushButton(QStringLiteral("Use")));
        auto* flat = page.add(new QPushButton(QStringLiteral("Done")));
        flat->setFlat(true);
        QToolButton* icon = page.add(barIconButton(0xE8B8, QStringLiteral("Settings"), nullptr));
        page.show();
        QApplication::setActiveWindow(&page);
        for (QWidget* w : {static_cast<QWidget*>(raised), static_cast<QWidget*>(flat),
                           static_cast<QWidget*>(icon)}) {
            const QImage rest = page.shot(w);
            w->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(w->hasFocus());
            EXPECT_EQ(difference(rest, page.shot(w)).mean, 0.0)
                << theme.id.toStdString() << " " << w->metaObject()->className();
            w->clearFocus();
        }
    }
}

}  // namespace
}  // namespace vaylo
