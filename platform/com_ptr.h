// Minimal owning COM pointer: one reference, released once.
#ifndef VEXA_PLATFORM_COM_PTR_H
#define VEXA_PLATFORM_COM_PTR_H

#include <utility>

namespace vexa::platform {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller already holds.
  static ComPtr Attach(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands the reference to the caller (for out-parameters).
  T* Detach() { return std::exchange(p_, nullptr); }
  T** put() {
    *this = ComPtr();
    return &p_;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace vexa::platform

#endif
