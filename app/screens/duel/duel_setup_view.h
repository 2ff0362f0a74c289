// The duel's setup view: the two option fields, the "VS" badge, how to play and the DUEL button,
// under a transparent bar titled "Decision Duel". The layout follows the space: a wide row with
// a side panel and two contender cards on large landscape windows, else a single column (compact
// on small or scaled-up screens, scrolling when even that does not fit).
//
// The two fields belong to the screen; this view only places them (and re-places them when the
// layout changes, keeping the keyboard focus and the selection of the field that had them).
// Tab follows the reading order in every layout: back, the first name, the second name, DUEL.
// Each field shows how much of the name limit its text takes.
//
// Threading: UI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace vaylo {

class DuelSetupView : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        bool wide = false;
        bool compact = false;
        bool scrolls = false;
        bool operator==(const Layout&) const = default;
    };

    // `textScale` is the platform's scaling of a size-1 text; `keyboard` whether an on-screen
    // keyboard covers the bottom.
    static Layout layoutFor(double width, double height, double textScale, bool keyboard);

    DuelSetupView(QLineEdit* first, QLineEdit* second, std::function<void()> onStart,
                  std::function<void()> onBack, QWidget* parent = nullptr);
    ~DuelSetupView() override;

    Layout currentLayout() const { return m_layout; }
    // The DUEL button of the current layout.
    QWidget* duelButton() const { return m_duel; }
    QWidget* backButton() const { return m_back; }

    // Styles an option field in `color` (compact: the smaller text).
    static void styleOptionField(QLineEdit* field, const QColor& color, const QColor& hintColor,
                                 bool compact);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild(Layout layout);
    QWidget* buildColumn(Layout layout);
    QWidget* buildWide();
    // The field with its limit counter under it.
    QWidget* fieldWithCounter(QLineEdit* field, QWidget* parent);

    QPointer<QLineEdit> m_first;
    QPointer<QLineEdit> m_second;
    std::function<void()> m_onStart;
    QWidget* m_bar;
    QWidget* m_back;
    QWidget* m_content = nullptr;
    QPointer<QWidget> m_duel;
    Layout m_layout;
    bool m_built = false;
};

}  // namespace vaylo
