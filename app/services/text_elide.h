// One line of user text cut to a width with an ellipsis, at a user-perceived character boundary
// (Qt's own eliding finds character boundaries that split some emoji sequences, such as a flag
// after an emoji).
//
// Threading: any thread (font metrics only).
#pragma once

#include <QFontMetricsF>
#include <QString>

namespace vaylo {

// `text` when it fits in `width`; otherwise its longest prefix of whole characters that fits
// with a trailing ellipsis ("…" alone, or nothing, when not even one character fits).
QString elideCharacters(const QString& text, const QFontMetricsF& metrics, double width);

}  // namespace vaylo
