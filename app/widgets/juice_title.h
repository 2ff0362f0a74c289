// The upper-case title of a screen's top bar or a rules sheet: heavy white letters fading from
// white at the top into the accent colour (at 85 %) at the bottom. Plain text, no animation. A
// title wider than its room is set smaller before it is cut.
//
// Threading: UI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace vaylo {

class JuiceTitle : public QWidget {
    Q_OBJECT
public:
    JuiceTitle(QString text, QColor accentColor, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setAccentColor(const QColor& color);

    QString text() const { return m_text; }
    // What is drawn: the text in upper case.
    QString displayText() const { return m_text.toUpper(); }

    // Size 19, heaviest weight, letter spacing 3.2.
    static QFont titleFont(const QFont& base = QFont());
    // The title font, set smaller (down to 70 %) where `text` is wider than `width`; past that
    // the text is cut with an ellipsis.
    static QFont fittedFont(const QFont& base, const QString& text, double width);
    static constexpr double kMinFitScale = 0.7;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_accent;
};

}  // namespace vaylo
