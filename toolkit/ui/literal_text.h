// Texts shown on buttons, tool buttons and menu entries, where Qt reads "&" as the marker of a
// keyboard shortcut ("About & Legal" would show as "About _Legal"). Our labels and user texts
// mean the character itself.
#pragma once

#include <QString>

namespace vaylo {

// The text with every "&" doubled, so the button or menu shows it as written.
inline QString literalAmpersands(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace vaylo
