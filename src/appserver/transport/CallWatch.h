#pragma once
// Watches the calls a server is running, on a thread of its own: stops the
// database statement of a call its client has given up on (cancelled, or
// its deadline passed), and ends a call whose request has not arrived in
// time or whose client has not taken a reply chunk in time, so an idle
// stream or a stalled reader does not hold a server thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace appserver {

class CallWatch {
 public:
  using Clock = std::chrono::steady_clock;

  struct Call {
    std::function<bool()> abandoned;      // the client no longer waits for the answer
    std::function<void()> stopStatement;  // stops the call's running statement
    std::function<void()> end;            // ends the call (its reads then fail)
    Clock::time_point readBy = Clock::time_point::max();  // the request must be in by then
    Clock::time_point writeBy = Clock::time_point::max(); // the reply chunk being written must be taken by then
  };

  explicit CallWatch(std::chrono::milliseconds period = std::chrono::milliseconds(50));
  ~CallWatch();
  CallWatch(const CallWatch&) = delete;
  CallWatch& operator=(const CallWatch&) = delete;

  // Watches call until the guard goes; the guard is used by the call's own thread.
  class Guard {
   public:
    Guard(CallWatch& watch, Call call);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    void requestRead();  // the request is in: the read time no longer applies
    // A reply chunk is being written: the client must take it within limit.
    void writing(std::chrono::milliseconds limit);
    void written();
   private:
    CallWatch& m_watch;
    unsigned long long m_id;
  };

 private:
  struct Entry {
    Call call;
    Clock::time_point lastStop{};  // stopping again now and then: a call may run several statements
    bool ended = false;
  };
  void run();
  void look(Clock::time_point now);

  std::chrono::milliseconds m_period;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::map<unsigned long long, Entry> m_calls;
  unsigned long long m_next = 0;
  bool m_stopping = false;
  std::thread m_thread;
};

} // namespace appserver
