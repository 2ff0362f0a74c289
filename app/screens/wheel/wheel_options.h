// The wheel's options: the list in slice order (option i is slice i), its cap of 32, and the
// "Remove winner after spin" switch with the rule for taking a shown winner off the wheel.
//
// A plain list and its rules: the screen refuses edits while the wheel is busy and syncs the
// wheel, its face and the next winner after each change. Threading: UI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vaylo {

class WheelOptions {
public:
    static constexpr int kMaxOptions = 32;
    // Below two options there is no wheel.
    static constexpr int kMinOptions = 2;

    // An empty `initial` list starts with 4 to 6 random catalogue names.
    explicit WheelOptions(QStringList initial);

    const QStringList& list() const { return m_options; }
    int count() const { return static_cast<int>(m_options.size()); }
    bool hasWheel() const { return count() >= kMinOptions; }
    const QString& at(int index) const { return m_options[index]; }
    bool contains(int index) const { return index >= 0 && index < count(); }

    // Runs `edit` on the list and cuts it to the cap.
    void edit(const std::function<void(QStringList&)>& edit);

    bool removeWinnerAfterSpin() const { return m_removeWinnerAfterSpin; }
    void setRemoveWinnerAfterSpin(bool on) { m_removeWinnerAfterSpin = on; }
    // Takes the winner at `index` off the wheel when the switch is on and more than two options
    // are left; true when it did.
    bool removeWinner(int index);

private:
    QStringList m_options;
    bool m_removeWinnerAfterSpin = false;
};

}  // namespace vaylo
