#include "appserver/transport/CallWatch.h"

namespace appserver {

namespace {
// Stopping a PostgreSQL statement opens a connection of its own: once a
// second is enough for a call still running.
constexpr auto kStopAgainAfter = std::chrono::seconds(1);
} // namespace

CallWatch::CallWatch(std::chrono::milliseconds period) : m_period(period), m_thread([this] { run(); }) {}

CallWatch::~CallWatch() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void CallWatch::run() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    m_wake.wait_for(lock, m_period);
    if (!m_stopping) look(Clock::now());
  }
}

// Runs with the lock held: a guard cannot go (and its call's connection be
// reused) while its statement is being stopped.
void CallWatch::look(Clock::time_point now) {
  for (auto& [id, e] : m_calls) {
    if (!e.ended && (now > e.call.readBy || now > e.call.writeBy)) {
      e.ended = true;
      if (e.call.end) e.call.end();
    }
    if (now - e.lastStop >= kStopAgainAfter && e.call.abandoned && e.call.abandoned()) {
      e.lastStop = now;
      if (e.call.stopStatement) e.call.stopStatement();
    }
  }
}

CallWatch::Guard::Guard(CallWatch& watch, Call call) : m_watch(watch) {
  std::lock_guard lock(watch.m_mutex);
  m_id = ++watch.m_next;
  watch.m_calls.emplace(m_id, Entry{std::move(call)});
}

CallWatch::Guard::~Guard() {
  std::lock_guard lock(m_watch.m_mutex);
  m_watch.m_calls.erase(m_id);
}

void CallWatch::Guard::requestRead() {
  std::lock_guard lock(m_watch.m_mutex);
  m_watch.m_calls.at(m_id).call.readBy = Clock::time_point::max();
}

} // namespace appserver

namespace appserver {

void CallWatch::Guard::writing(std::chrono::milliseconds limit) {
  std::lock_guard lock(m_watch.m_mutex);
  m_watch.m_calls.at(m_id).call.writeBy = Clock::now() + limit;
}

void CallWatch::Guard::written() {
  std::lock_guard lock(m_watch.m_mutex);
  m_watch.m_calls.at(m_id).call.writeBy = Clock::time_point::max();
}

} // namespace appserver
