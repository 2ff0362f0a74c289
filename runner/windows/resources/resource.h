#pragma once

// The window class's icon (group icon resource).
#define IDI_APP_ICON 101
