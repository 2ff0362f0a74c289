// The texts painted on the wheel's slices: an option text made concise ("Visit the Louvre museum"
// becomes "Louvre museum"), and cut with "…" where it does not fit its slice.
//
// Lengths count user-perceived characters (text_cut.h): a label is never cut inside an emoji, a
// flag or a combining sequence.
//
// Pure functions; fitting needs a QGuiApplication (fonts). Threading: UI thread.
#pragma once

#include <QString>
#include <QStringList>

namespace vaylo {

// Drops a leading "Visit a", "Go to the", "Try a", "Check out" ... from texts longer than 14
// characters and capitalises what is left.
QString conciseWheelLabel(const QString& text);
// The label painted on a slice: concise, "/" and runs of white space made single spaces, then
// cut to the wheel's limit at a word boundary (or inside the first word) with "…".
QString wheelFaceLabel(const QString& text, int optionCount);

// The labels painted on a wheel of these option texts: each concise text whole where it fits its
// slice at a legible size (half the wheel's base size or more), else cut as wheelFaceLabel cuts
// it; where two cuts would read the same, each keeps its last word after the ellipsis, the part
// that tells such options apart ("Choice 12" -> "Choi… 12").
//
// `minFontShare`: the smallest label size that reads on screen, as a share of the face's side (a
// face 240 px across on screen and labels of at least 9 px: 9 / 240). Labels are then whole only
// where they fit at that size or larger, and a cut is made shorter until it fits there. 0: no
// such size.
QStringList wheelFaceLabels(const QStringList& texts, double minFontShare = 0);

}  // namespace vaylo
