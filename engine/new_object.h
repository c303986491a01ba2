// Construction that never throws: null when memory runs out, whether the
// allocation itself or a member's copy of its text failed.
#ifndef VEXA_ENGINE_NEW_OBJECT_H
#define VEXA_ENGINE_NEW_OBJECT_H

#include <new>
#include <utility>

namespace vexa::engine {

template <typename T, typename... Args>
T* NewObject(Args&&... args) noexcept {
  try {
    return new (std::nothrow) T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace vexa::engine

#endif
