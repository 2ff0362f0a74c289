// The main action of a page: the control whose action the keyboard's next Enter or Space does.
//
// Threading: UI thread only.
#pragma once

class QWidget;

namespace vaylo {

// Makes `action` the control of `page`'s main action in its current state: the focus the page
// takes (when it opens, or a click lands on no control of its own) goes there, so the next
// Enter or Space does that action. When the focus sits on the page itself or on one of its
// controls that went away (hidden or disabled), it moves over at once; a control the user
// focused keeps it. `action` null: the page keeps the focus itself.
void setPageMainAction(QWidget* page, QWidget* action);

}  // namespace vaylo
