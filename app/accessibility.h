// The window as assistive technology (a screen reader) reads it.
#pragma once

namespace zoruka::app {

// Makes the list fields and the one-line fields answer a screen reader with
// the program's own interfaces (MemoAccessible, LineEditAccessible), and
// tells the reader of the list's edits as its text lines have them. Start-up
// calls it before any window exists; later calls do nothing.
void InstallAccessibility();

}  // namespace zoruka::app
