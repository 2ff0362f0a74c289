// The complete phase's readouts: the dice result panel and the quest log.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/games/rizoz_azaz/quest_view_model.h"

#include <QStringList>
#include <QWidget>

#include <string>

namespace vaylo {

namespace quest {

class DiceResultPanel : public QWidget {
public:
    DiceResultPanel(Rolls rolls, int threatDie, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The text a readout shows: its value, or "-".
    QString valueText(const std::string& key) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Rolls m_rolls;
    int m_threatDie;
};

// The quest log: one line per entry; nothing at all when empty.
class QuestLog : public QWidget {
public:
    QuestLog(QStringList lines, QWidget* parent = nullptr);
    const QStringList& lines() const { return m_lines; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList wrapped(double width) const;
    QStringList m_lines;
};

}  // namespace quest
}  // namespace vaylo
