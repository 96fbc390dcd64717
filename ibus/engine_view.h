// What the IBus engine shows, made from the front end's state after each
// request: the preedit (the composition with a single underline over it
// and the caret at the composition's cursor, clamped to its length), the
// lookup table (the current page's candidates, labelled by the selection
// keys, with the highlight as its visible cursor) and the page indicator
// shown as auxiliary text when the list has more than one page.
#pragma once

#include <string>
#include <string_view>

#include <ibus.h>

#include "frontend_state.h"

namespace ferrolune::ibus {

// A new floating IBusText; empty when nothing is composed.
IBusText* preedit_text(const frontend::FrontEndState& state);

// The caret in characters, never past the end of the text.
guint preedit_cursor(const frontend::FrontEndState& state);

// A new floating table, or null when no candidates are displayed. A
// position without a selection key gets no label.
IBusLookupTable* lookup_table(const frontend::FrontEndState& state, std::string_view keys);

// "2/3" for the second of three pages; empty for a single page.
std::string page_indicator(const frontend::FrontEndState& state);

}  // namespace ferrolune::ibus
