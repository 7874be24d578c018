/*
 * Turns a drag's offer into a path and an action, or nothing; an empty list never reaches front().
 */
#include "form/drop.h"

namespace zoruka::form {

std::optional<DropTaken> TakeDrop(const DropOffer& offer) {
  if (!offer.copy && !offer.link) return std::nullopt;
  if (offer.items.size() != 1 || !offer.items.front().local_file) return std::nullopt;
  return DropTaken{offer.items.front().path, offer.copy ? DropAction::kCopy : DropAction::kLink};
}

}  // namespace zoruka::form
