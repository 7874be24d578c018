// The platform tests are linked with --wrap=read and --wrap=write: a test
// queues what the next calls of either meet, so that an interruption, a
// short transfer or a failure comes exactly where the test wants it. Calls
// with nothing queued go to the system as they are.
#pragma once

#include <cstddef>
#include <vector>
#include <limits>

namespace zoruka::platform::system_calls {

struct Fault {
  int error = 0;  // fail with this errno; 0 to go on to the system
  std::size_t at_most = std::numeric_limits<std::size_t>::max();  // bytes the call may move
};

void QueueReads(const std::vector<Fault>& faults);
void QueueWrites(const std::vector<Fault>& faults);
// Drops what is still queued; says how many faults were never met.
std::size_t ClearQueues();

// Points a standard descriptor at another open descriptor for the life of
// the object, and back afterwards. Standard I/O is flushed first, so that
// nothing the test framework had buffered goes to the wrong place.
class Redirect {
 public:
  Redirect(int standard_fd, int to);
  ~Redirect();
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int standard_fd_;
  int saved_;
};

}  // namespace zoruka::platform::system_calls
