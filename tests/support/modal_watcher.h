// Drives a modal widget from a timer while the code under test sits in its
// event loop: message boxes and the open-file dialog, found as they really
// come up rather than replaced.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace zoruka::test_support {

// Runs `act` once on the first modal widget that `wanted` picks, from a
// timer, while the code under test sits in that widget's event loop. A
// widget left open afterwards is closed, so that a failed check cannot hang.
class ModalWatcher {
 public:
  ModalWatcher(std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> act)
      : wanted_(std::move(wanted)), act_(std::move(act)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  bool ran() const { return ran_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || !wanted_(modal)) return;
    timer_.stop();
    ran_ = true;
    act_(modal);
    if (modal->isVisible()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  }

  std::function<bool(QWidget*)> wanted_;
  std::function<void(QWidget*)> act_;
  QTimer timer_;
  bool ran_ = false;
};

}  // namespace zoruka::test_support
