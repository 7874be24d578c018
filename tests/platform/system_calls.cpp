/*
 * Puts test-chosen faults between callers of read and write and the system. A wrapped call takes
 * the front fault off its queue, if there is one, then fails with that errno or goes on with a
 * possibly smaller count. The descriptor plays no part in the choice, so the next call of that
 * kind meets the fault. One mutex guards both queues.
 */
#include "tests/platform/system_calls.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <mutex>

extern "C" ssize_t __real_read(int fd, void* buf, size_t count);
extern "C" ssize_t __real_write(int fd, const void* buf, size_t count);

namespace zoruka::platform::system_calls {
namespace {

std::mutex g_mutex;
std::deque<Fault> g_reads;
std::deque<Fault> g_writes;

// The fault the call meets, if any: false when it fails, with errno set;
// otherwise `count` cut to what it may move.
bool Meet(std::deque<Fault>& queue, std::size_t& count) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (queue.empty()) return true;
  const Fault fault = queue.front();
  queue.pop_front();
  if (fault.error != 0) {
    errno = fault.error;
    return false;
  }
  // With a count of 100, a limit of 2 asks the system for 2 bytes; the default limit leaves the
  // count alone.
  count = std::min(count, fault.at_most);
  return true;
}

}  // namespace

void QueueReads(const std::vector<Fault>& faults) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_reads.insert(g_reads.end(), faults.begin(), faults.end());
}

void QueueWrites(const std::vector<Fault>& faults) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_writes.insert(g_writes.end(), faults.begin(), faults.end());
}

std::size_t ClearQueues() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  const std::size_t left = g_reads.size() + g_writes.size();
  g_reads.clear();
  g_writes.clear();
  return left;
}

Redirect::Redirect(int standard_fd, int to) : standard_fd_(standard_fd) {
  std::fflush(stdout);
  std::fflush(stderr);
  // This duplicate keeps the original open while standard_fd points elsewhere; the destructor
  // closes it.
  saved_ = ::dup(standard_fd);
  ::dup2(to, standard_fd);
}

Redirect::~Redirect() {
  // What was buffered during the redirection must go out before the descriptor is put back.
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(saved_, standard_fd_);
  ::close(saved_);
}

}  // namespace zoruka::platform::system_calls

using zoruka::platform::system_calls::g_reads;
using zoruka::platform::system_calls::g_writes;

extern "C" ssize_t __wrap_read(int fd, void* buf, size_t count) {
  if (!zoruka::platform::system_calls::Meet(g_reads, count)) return -1;
  return __real_read(fd, buf, count);
}

extern "C" ssize_t __wrap_write(int fd, const void* buf, size_t count) {
  if (!zoruka::platform::system_calls::Meet(g_writes, count)) return -1;
  return __real_write(fd, buf, count);
}
