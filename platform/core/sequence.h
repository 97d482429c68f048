// Timed sequences: C++20 coroutines stepped by the engine once per frame.
//
//   ff::Sequence GameController::ForgeCo() {
//     co_await ff::wait_seconds(0.33f);  // resumes on the first frame at or after the due time
//     co_await ff::next_frame();
//   }
//   handle_ = start_sequence(ForgeCo());
//
// Starting runs the body at once up to its first wait. A stopped sequence never resumes. A
// sequence ends with its owner's object (destroy or scene change).
// Pitfall: a sequence captures `this`; the engine guarantees it is not resumed after its owner
// object is gone, so never start one that outlives its component by other means.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>

namespace ff {

class Engine;

class Sequence {
 public:
  struct promise_type {
    Engine* engine = nullptr;
    double resume_at = 0;     // game time at or after which to resume
    uint64_t resume_frame = 0;  // for next_frame(): resume on a frame after this one
    bool by_frame = false;
    bool stopped = false;
    std::exception_ptr error;
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept;
  Sequence(const Sequence&) = delete;
  ~Sequence();
  Handle release() { auto h = handle_; handle_ = {}; return h; }

 private:
  Handle handle_{};
};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};
inline WaitSeconds wait_seconds(float s) { return {s}; }
inline NextFrame next_frame() { return {}; }

// Stops a running sequence. Empty handles and finished sequences are fine to stop.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  SequenceHandle(Engine* engine, uint64_t id) : engine_(engine), id_(id) {}
  void stop();
  bool running() const;
  explicit operator bool() const { return running(); }

 private:
  Engine* engine_ = nullptr;
  uint64_t id_ = 0;
};

}  // namespace ff
