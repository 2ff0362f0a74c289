#include "app/widgets/wheel3d/wheel3d_face_labels.h"

#include <QRegularExpression>
#include <algorithm>

#include "app/services/text_cut.h"
#include "app/widgets/wheel3d/wheel3d_face_fit.h"

namespace vaylo {

QString conciseWheelLabel(const QString& text) {
    const QString s = text.trimmed();
    if (characterCount(s) <= 14)
        return s;
    static const QRegularExpression prefixes[] = {
        QRegularExpression(QStringLiteral("^visit an? "),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^visit the "),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^go to an? "),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^go to the "),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^take an? "), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^attend an? "),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^try an? "), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^check out "),
                           QRegularExpression::CaseInsensitiveOption),
    };
    for (const QRegularExpression& prefix : prefixes) {
        const QRegularExpressionMatch match = prefix.match(s);
        if (!match.hasMatch())
            continue;
        QString rest = s.mid(match.capturedLength());
        // The first character in upper case; the rest is at least 5 characters long.
        const QString first = cutText(rest, 1);
        return first.toUpper() + rest.mid(first.size());
    }
    return s;
}

namespace {

const QString kEllipsis = QStringLiteral("\u2026");
// Faces are fitted at this side; sizes scale with the side.
constexpr int kReferenceSide = 1024;

int length(const QString& text) {
    return static_cast<int>(characterCount(text));
}

QString plainWheelLabel(const QString& text) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString s = conciseWheelLabel(text);
    s.replace(QLatin1Char('/'), QLatin1Char(' '));
    s.replace(spaces, QStringLiteral(" "));
    return s.trimmed();
}

// `s` cut to `limit` characters: whole words from the start, or the start of the first word,
// then "…".
QString cutFromStart(const QString& s, int limit) {
    if (length(s) <= limit)
        return s;
    QStringList taken;
    int used = 0;
    for (const QString& word : s.split(QLatin1Char(' '))) {
        const int wordLength = length(word);
        const int next = taken.isEmpty() ? wordLength : used + 1 + wordLength;
        if (next > limit)
            break;
        taken << word;
        used = next;
    }
    if (taken.isEmpty())
        return cutText(s, limit - 1) + kEllipsis;
    return taken.join(QLatin1Char(' ')) + kEllipsis;
}

// Cut to `limit` characters keeping the last word whole after the ellipsis.
QString cutKeepingLastWord(const QString& s, int limit) {
    const qsizetype space = s.lastIndexOf(QLatin1Char(' '));
    if (space <= 0)
        return {};
    const QString tail = s.mid(space + 1);
    const int room = limit - length(tail) - 2;
    if (room < 1)
        return {};
    return cutText(s, room).trimmed() + kEllipsis + QLatin1Char(' ') + tail;
}

// The first cut of `s` from `limit` down that fits its slice whole at the smallest size; the
// shortest one tried when none does.
template <typename Cut>
QString shortestFitting(const QString& s, int limit, int n, double minFont, Cut cut) {
    QString best = cut(s, limit);
    for (int l = limit; l >= 1; --l) {
        const QString candidate = cut(s, l);
        if (candidate.isEmpty())
            break;
        best = candidate;
        if (fitWheelFaceLabel(candidate, n, kReferenceSide, minFont).whole)
            break;
    }
    return best;
}

}  // namespace

QStringList wheelFaceLabels(const QStringList& texts, double minFontShare) {
    const int n = static_cast<int>(texts.size());
    const WheelFaceLayout layout = wheelFaceLayoutFor(n);
    const double minFont = std::max(0.0, minFontShare) * kReferenceSide;
    QStringList labels;
    QStringList plain;
    for (const QString& text : texts) {
        const QString s = plainWheelLabel(text);
        plain << s;
        const WheelFaceLabelFit fit = fitWheelFaceLabel(s, n, kReferenceSide, minFont);
        const bool fits = fit.whole && fit.fontSize >= 0.5 * layout.labelBaseSize;
        if (fits)
            labels << s;
        else if (minFont > 0)
            labels << shortestFitting(s, std::min(layout.labelLimit, length(s)), n, minFont,
                                      cutFromStart);
        else
            labels << cutFromStart(s, layout.labelLimit);
    }
    // Cuts that read alike for different options keep what tells them apart (all of them: the
    // clashes are found among the first cuts, not among labels already changed).
    const QStringList cuts = labels;
    for (int i = 0; i < n; ++i) {
        if (cuts[i] == plain[i])
            continue;
        bool clash = false;
        for (int j = 0; j < n && !clash; ++j)
            clash = j != i && cuts[j] == cuts[i] && plain[j] != plain[i];
        if (!clash)
            continue;
        const QString kept = minFont > 0 ? shortestFitting(plain[i], layout.labelLimit, n, minFont,
                                                           cutKeepingLastWord)
                                         : cutKeepingLastWord(plain[i], layout.labelLimit);
        if (!kept.isEmpty())
            labels[i] = kept;
    }
    return labels;
}

QString wheelFaceLabel(const QString& text, int optionCount) {
    return cutFromStart(plainWheelLabel(text), wheelFaceLayoutFor(optionCount).labelLimit);
}

}  // namespace vaylo
