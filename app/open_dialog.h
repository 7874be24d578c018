// The Open command's file dialog, `OpenDialog1`.
#pragma once

#include <QString>

class QWidget;

namespace zoruka::app {

// Object names of the dialog's parts, by which tests find and fill them.
inline constexpr char kOpenDialogName[] = "OpenDialog1";
inline constexpr char kOpenFileDialogName[] = "OpenDialog1Files";
inline constexpr char kReadOnlyBoxName[] = "OpenDialog1ReadOnly";

// Asks for one file to open, modal to the whole application, and remembers
// the last choice for the next time. The dialog offers every file (no
// filter), has no title of its own, and accepts a typed name of a file or
// folder that does not exist. It is centred across the screen with its top a
// third of the way down the free height.
class TOpenDialog {
 public:
  // Shows the dialog, pre-filled with FileName and with the read-only box as
  // ReadOnly says. On OK it sets FileName to the chosen absolute path and
  // ReadOnly to the box, and returns true; Cancel returns false and changes
  // nothing. `owner`, when given, is the window the dialog belongs to.
  bool Execute(QWidget* owner = nullptr);

  // The full path of the last file chosen with OK; empty at first.
  QString FileName;
  // The read-only box as it was at the last OK. It changes nothing in how a
  // file is read.
  bool ReadOnly = false;
};

}  // namespace zoruka::app
