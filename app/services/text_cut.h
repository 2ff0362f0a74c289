// Text limits in user-perceived characters: `characterCount`, `cutText` and the character
// boundaries live in the toolkit (over ICU's character break iterator), with `isBlankText` and
// `trimmedText`, which decide when user text is empty, and `isolatedText`, which sets user text
// apart inside the app's own sentences; services and screens include them from here.
#pragma once

#include "toolkit/base/user_characters.h"
