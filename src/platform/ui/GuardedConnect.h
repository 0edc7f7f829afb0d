#pragma once
// guardedConnect: connects a signal to a handler of the receiver that runs
// inside the receiver's own guarded(...), so what the handler raises goes to
// the receiver's error display instead of into the event loop. The handler
// is a member function of the receiver without arguments, or a callable
// without arguments; the signal's arguments are not passed on.
#include <QObject>
#include <type_traits>

template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection guardedConnect(const Sender* sender, Signal signal, Receiver* receiver, Handler handler) {
  return QObject::connect(sender, signal, receiver, [receiver, handler] {
    receiver->guarded([receiver, &handler] {
      if constexpr (std::is_member_function_pointer_v<Handler>) (receiver->*handler)();
      else handler();
    });
  });
}
