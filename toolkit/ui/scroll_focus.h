// A scrolling page is a Tab stop (so the arrow and page keys can scroll it) only while it has
// more to show; a page that fits takes no focus, so Tab never draws a ring around a page that
// has nothing to scroll to.
#pragma once

class QAbstractScrollArea;

namespace vaylo {

void tabStopWhileScrollable(QAbstractScrollArea* area);

}  // namespace vaylo
