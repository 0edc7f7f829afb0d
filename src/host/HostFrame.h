#pragma once
// The host's main window: holds the module's form filling its client area
// and reports every resize (height, width) to the module.
#include <QWidget>
#include <functional>

class HostFrame : public QWidget {
  Q_OBJECT
 public:
  explicit HostFrame(QWidget* parent = nullptr);
  void embed(QWidget* form);  // reparents the form into the frame and shows it
  void setResizeHandler(std::function<void(int height, int width)> fn) { onResize_ = std::move(fn); }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::function<void(int, int)> onResize_;
};

// Closes every modal window that opens while the host runs without a user
// (screenshot runs), printing message texts to standard error, so a run can
// never wait for a click.
class ModalCloser : public QObject {
  Q_OBJECT
 public:
  explicit ModalCloser(QObject* parent = nullptr);

 private:
  void check();
};
