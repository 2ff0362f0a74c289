// Reads every label a screen shows against what lies under it as drawn: the label's own colour
// (its palette once its style sheet applies) and the median of the pixels across its text box.
#pragma once

#include "app/shell/app_fonts.h"
#include "app/shell/label_contrast.h"
#include "tests/support/median_color.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vaylo::test {

// Every label a screen shows reads on what lies under it, in every theme: 4.5:1, or 3:1 for large
// text and icon glyphs. The label's colour is its own (its palette once its style sheet applies);
// what lies under it is read from the screen as drawn, across the box its text takes.
inline void expectLabelsRead(QWidget* page, QWidget* screen, const std::string& where,
                             int* checked) {
    page->ensurePolished();
    QApplication::processEvents();
    const QImage shot = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QFont icons = iconFont(20);
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (!label->isVisibleTo(page) || text.trimmed().isEmpty() || !label->pixmap().isNull())
            continue;
        label->ensurePolished();
        const QFontMetrics metrics(label->font());
        const QSize textSize = metrics
                                   .boundingRect(label->contentsRect(),
                                                 int(label->alignment()) | Qt::TextWordWrap, text)
                                   .size();
        QRect box = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                        textSize.boundedTo(label->contentsRect().size()),
                                        label->contentsRect());
        const bool glyph = label->font().family() == icons.family();
        // A glyph fills most of its text box: what lies under it is read across its label.
        if (glyph)
            box = label->contentsRect();
        box = QRect(label->mapTo(page, box.topLeft()), box.size()) & page->rect();
        if (box.width() < 4 || box.height() < 4)
            continue;
        const QColor ink = label->palette().color(QPalette::Active, label->foregroundRole());
        const double pixels = label->font().pixelSize() > 0 ? label->font().pixelSize()
                                                            : label->font().pointSizeF() * 4 / 3;
        const double needed =
            glyph ? 3.0 : minimumContrast(labelSizeOf(pixels, label->font().weight()));
        // Each half of the box on its own: a gradient under a long line reads at both ends.
        const int half = box.width() / 2;
        for (const QRect& part :
             {QRect(box.left(), box.top(), half, box.height()),
              QRect(box.left() + half, box.top(), box.width() - half, box.height())}) {
            const QColor under = medianColor(shot, part);
            EXPECT_GE(contrastRatio(composite(ink, under), under), needed)
                << where << " '" << text.left(40).toStdString() << "' "
                << ink.name(QColor::HexArgb).toStdString() << " on " << under.name().toStdString()
                << " (" << pixels << " px)";
        }
        ++*checked;
    }
}

}  // namespace vaylo::test
