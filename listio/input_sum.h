// Sums whole inputs, files or standard input, one number per line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zoruka::listio {

// The inputs in turn, each one's lines following the previous one's: an
// input's last line ends at its end, and everything from an input's first
// zero byte on is dropped. Returns the total's text as the Calculate command
// writes it, or throws the first failure in input order (a line that is not
// a number, an overflowing total, an input that cannot be opened or that
// changes while it is read: see OpenInput). A failure on a line carries its
// place (Exception::Input and Line, each input's lines counted from 1).
//
// With `threads` above 1 the blocks are read on that many threads and added
// in order; the result is the same to the bit. Memory stays bounded whatever
// the size of the inputs or of their lines.
std::string SumInputs(const std::vector<std::string>& paths, char separator, unsigned threads);

// The total of a text's lines, as SumInputs gives it for one input of these
// bytes: the same total, or the same failure, at the same line.
std::string SumText(std::string_view text, char separator);

}  // namespace zoruka::listio
