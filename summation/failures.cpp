/*
 * Fills message templates and words failures for the error box, holding each formatted message
 * below kMessageBufferBytes by throwing EConvertError instead.
 */
#include "summation/failures.h"

namespace zoruka {

std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(format.size() + 16);
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      // A mark with no argument left is dropped; inserted text is not scanned again, so a %s
      // inside it stays.
      if (next != args.end()) {
        const std::string_view arg = *next++;
        // Beyond the buffer the text is replaced anyway: stop copying there.
        if (out.size() + arg.size() >= kMessageBufferBytes) {
          throw EConvertError(std::string(msg::kResultTooLong));
        }
        out.append(arg);
      }
      ++i;
      continue;
    }
    out.push_back(format[i]);
  }
  if (out.size() >= kMessageBufferBytes) throw EConvertError(std::string(msg::kResultTooLong));
  return out;
}

std::string ErrorBoxText(const Exception& failure) { return failure.Message() + "."; }

}  // namespace zoruka
