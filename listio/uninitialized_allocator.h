// An allocator for vectors that are written in full after they grow.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace zoruka::listio {

// Leaves the elements that a vector's resize adds uninitialised: the column
// summer's reading writes every place it keeps, and zeroing them first would
// cost a store per line.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  explicit UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace zoruka::listio
