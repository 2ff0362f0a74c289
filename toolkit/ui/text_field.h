// A filled text input with a floating label: the label sits in the field while it is empty and
// unfocused, and moves up above the text (aligned to the start) when the field gains focus or
// holds text. Colours come from the palette the root view sets: Base fills the field, Highlight
// draws the focus border (2 wide) and the focused label; there is no border at rest.
#pragma once

#include "toolkit/ui/animation_controller.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace vaylo {

class TextField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;  // not dense
    static constexpr int kRadius = 16;
    static constexpr int kFocusBorderWidth = 2;

    explicit TextField(const QString& label, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString label() const { return m_label; }
    QString text() const { return m_edit->text(); }
    void setText(const QString& text) { m_edit->setText(text); }
    // True while the label is (or is moving to) its place above the text.
    bool isLabelFloating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateFloat();

    QString m_label;
    QLineEdit* m_edit;
    AnimationController m_float;  // 0: label in the field, 1: floating
};

}  // namespace vaylo
