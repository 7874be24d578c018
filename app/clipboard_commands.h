// The clipboard's text, as the form's Paste and Copy total commands take it.
#pragma once

#include <string>
#include <string_view>

namespace zoruka::app {

// The clipboard's text as UTF-8, no line break changed; empty when the
// clipboard holds no text (a picture, other data, nothing).
std::string ClipboardText();

// Puts `text` (UTF-8) on the clipboard as text.
void SetClipboardText(std::string_view text);

}  // namespace zoruka::app
