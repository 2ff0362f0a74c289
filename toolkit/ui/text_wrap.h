// Plain text broken into lines of a width: between words, and inside a word only when that word
// alone is wider than its line (a pasted link, a long name), then between whole characters
// (graphemes) with each piece as long as fits. Every view that lays out text of its own, a
// painted card or a label that may quote user text (a WrappedLabel, wrapped_label.h, as the
// toolkit's dialogs use for their text), goes through here, so no word ever runs past its box.
//
// Threading: any thread (font metrics and text layout only).
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

namespace vaylo {

// One line of a wrapped text: where it starts in the text and how long it is, blanks around it
// included.
struct TextLineSpan {
    qsizetype start;
    qsizetype length;
};

// The lines of `text` at `width` in `font`, in order (none for an empty text or no width).
QList<TextLineSpan> wrapTextSpans(const QString& text, const QFont& font, double width);

// The same lines as text, without the blanks at their ends.
QStringList wrapTextLines(const QString& text, const QFont& font, double width);

}  // namespace vaylo
