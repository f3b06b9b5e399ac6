// The rows of a full-screen view that are not the page's: the foot row
// with a text of the host, and the one line shown instead of the view on
// a terminal too small for it.
#pragma once

#include <string>

// The smallest terminal a full-screen view is drawn on. On a smaller one
// the view shows only kTooSmallText (UTF-8) until the terminal grows; the
// views take no key but Esc meanwhile, as the user cannot see what a key
// would act on.
inline constexpr int kViewCols = 80;
inline constexpr int kViewRows = 24;
inline constexpr const char kTooSmallText[] =
    "Terminal zu klein: mindestens 80 \xc3\x97 24 n\xc3\xb6tig.  ESC = Ende";

// The last row of a full-screen view (the page's last row, where the
// terminal is tall enough to show it), drawn over the page's row there:
// a host text in UTF-8, its control characters shown as "?", measured in
// terminal columns and, when longer than the view's 80 columns, its start
// replaced by "…" so that its end stays visible; the rest of the row blank; all
// in the colours of the page's cell there. The page's own row comes back with
// ClearViewFootRow and when the view is left.
void SetViewFootRow(const std::string& host_text);
void ClearViewFootRow();
