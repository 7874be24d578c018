// The names the window's code is written in, over Qt's widgets.
#pragma once

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QObject>
#include <QPushButton>

#include "app/memo.h"
#include "app/open_dialog.h"

using TObject = QObject;
using TButton = QPushButton;
// A one-line field already selects its whole text when Tab, Backtab or a
// mnemonic brings the focus in, and keeps the caret where a click puts it.
using TEdit = QLineEdit;
using TMainMenu = QMenuBar;
// Items on the bar stand for their menus by the menu's own action.
using TMenuItem = QAction;
using TOpenDialog = zoruka::app::TOpenDialog;
