// What a drop on the window opens.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zoruka::form {

// What another program offers when it drags something over the window.
struct DropOffer {
  struct Item {
    bool local_file = false;
    // The full path as UTF-8, where the item is a local file.
    std::string path;
  };
  std::vector<Item> items;
  bool copy = false;
  bool link = false;
  bool move = false;
};

enum class DropAction { kCopy, kLink };

struct DropTaken {
  std::string path;
  // What the window tells the other program it did with the item.
  DropAction action;
};

// One local file dropped anywhere on the window is opened as the Open
// command opens a chosen one (Form::OpenFile). Drops of several files, or of
// an item that is not a local file, are refused everywhere, the fields
// included, which would otherwise take the names as text. Only a copy or a
// link is taken, a copy where both are offered: a move would let the other
// program delete the file.
std::optional<DropTaken> TakeDrop(const DropOffer& offer);

}  // namespace zoruka::form
