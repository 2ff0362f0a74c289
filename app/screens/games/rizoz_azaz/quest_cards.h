// The quest's cards: the header card (setup and complete), the hero choice card and the approach
// card. Each draws what the screen hands it and reports taps through its button signal or
// callback.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/games/rizoz_azaz/quest_view_model.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace vaylo {

namespace quest {

class HeaderCard : public QWidget {
public:
    struct State {
        QString title;
        QString subtitle;
        QString emoji;
        bool won = false;
        bool compact = false;
    };
    explicit HeaderCard(State state, QWidget* parent = nullptr);
    const State& state() const { return m_state; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList subtitleLines(double width) const;
    State m_state;
};

class HeroChoiceCard : public QAbstractButton {
public:
    HeroChoiceCard(const QuestHero& hero, bool selected, bool compact, QWidget* parent = nullptr);
    const QuestHero& hero() const { return m_hero; }
    bool isSelectedHero() const { return m_selected; }
    void setSelectedHero(bool selected);
    // The dim line under the name: the summary when compact, else the blurb.
    QString detailLine() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuestHero m_hero;
    bool m_selected;
    bool m_compact;
};

class ApproachCard : public QAbstractButton {
public:
    ApproachCard(const QuestApproach& approach, QWidget* parent = nullptr);
    // `onTap` empty: the card is inert.
    void setState(bool selected, bool compact, bool landscape, std::function<void()> onTap);
    const QuestApproach& approach() const { return m_approach; }
    bool isInert() const { return !m_onTap; }
    bool showsBlurb() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuestApproach m_approach;
    bool m_selected = false;
    bool m_compact = false;
    bool m_landscape = false;
    std::function<void()> m_onTap;
};

}  // namespace quest
}  // namespace vaylo
