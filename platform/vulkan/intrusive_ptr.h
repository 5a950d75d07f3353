// Reference-counted handles of the kit (Util::IntrusivePtr).
//
// Objects derive from Util::IntrusivePtrEnabled<T, Deleter>; the count lives in the object,
// starts at 1 when Util::make_handle wraps a fresh object, and is atomic, so handles may be
// copied and dropped on any thread. When the last handle goes, Deleter runs: for GPU objects
// that hands the Vulkan objects to the device's deferred deletion (see device.h).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Util {

template <typename T>
class IntrusivePtr;

template <typename T>
struct DefaultDeleter {
  void operator()(T* p) const { delete p; }
};

template <typename T, typename Deleter = DefaultDeleter<T>>
class IntrusivePtrEnabled {
public:
  IntrusivePtrEnabled() = default;
  IntrusivePtrEnabled(const IntrusivePtrEnabled&) = delete;
  IntrusivePtrEnabled& operator=(const IntrusivePtrEnabled&) = delete;

  void add_reference() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release_reference() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) Deleter()(static_cast<T*>(this));
  }
  uint32_t reference_count() const { return refs_.load(std::memory_order_relaxed); }
  // One more handle to an object that a handle already holds (one reached by reference).
  IntrusivePtr<T> reference_from_this() {
    add_reference();
    return IntrusivePtr<T>(static_cast<T*>(this));
  }

protected:
  ~IntrusivePtrEnabled() = default;

private:
  std::atomic<uint32_t> refs_{1};
};

template <typename T>
class IntrusivePtr {
public:
  IntrusivePtr() = default;
  IntrusivePtr(std::nullptr_t) {}
  // Takes over the one reference a fresh object starts with.
  explicit IntrusivePtr(T* adopt) : p_(adopt) {}
  IntrusivePtr(const IntrusivePtr& o) : p_(o.p_) {
    if (p_) p_->add_reference();
  }
  IntrusivePtr(IntrusivePtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <typename U>
  IntrusivePtr(const IntrusivePtr<U>& o) : p_(o.get()) {
    if (p_) p_->add_reference();
  }
  ~IntrusivePtr() { reset(); }

  IntrusivePtr& operator=(const IntrusivePtr& o) {
    if (this != &o) {
      if (o.p_) o.p_->add_reference();
      reset();
      p_ = o.p_;
    }
    return *this;
  }
  IntrusivePtr& operator=(IntrusivePtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  IntrusivePtr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  void reset() {
    if (p_) std::exchange(p_, nullptr)->release_reference();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const IntrusivePtr& o) const { return p_ == o.p_; }
  bool operator!=(const IntrusivePtr& o) const { return p_ != o.p_; }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

private:
  T* p_ = nullptr;
};

template <typename T, typename... Args>
IntrusivePtr<T> make_handle(Args&&... args) {
  return IntrusivePtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace Util
