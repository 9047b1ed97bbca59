/*
 * Drives modal windows from a repeating 20 ms timer, which goes on ticking in the event loop of a
 * modal window while the test's own call is blocked there. A tick takes the active window, records
 * it, runs the step's hook, then clicks the button or closes the window. The timer's handler holds
 * the shared state weakly, so it cannot keep it alive after the answerer.
 */
#include "support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

struct ModalAnswerer::State {
  std::vector<ModalStep> steps;
  std::size_t next = 0;
  std::vector<ModalSeen> seen;
  // Becomes null when the window is destroyed, so a new window at the same address is not taken
  // for the answered one.
  QPointer<QWidget> lastAnswered;
  QElapsedTimer sinceStep;
  int timeoutMs;
  QTimer* timer = nullptr;
};

namespace {

QString withoutMnemonic(QString text) {
  // Removes an "&" that no other follows: "&Yes" becomes "Yes", and "A && B" becomes "A & B".
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QAbstractButton* buttonNamed(QWidget* window, const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->isVisible() && b->isEnabled() && withoutMnemonic(b->text()) == wanted) return b;
  }
  return nullptr;
}

void closeModal(QWidget* window) {
  if (auto* dialog = qobject_cast<QDialog*>(window)) {
    dialog->reject();
  } else {
    window->close();
  }
}

// Each tick: the next modal window that was not answered yet gets its step. A window beyond the steps,
// or one whose button is missing, is noted as not pressed and closed, so the test goes on.
void poll(ModalAnswerer::State& s) {
  QWidget* modal = QApplication::activeModalWidget();
  // The window just answered may still be on its way out.
  if (modal && (modal == s.lastAnswered || !modal->isVisible())) modal = nullptr;
  if (!modal) {
    if (s.next < s.steps.size() && s.sinceStep.elapsed() > s.timeoutMs) {
      s.seen.push_back({"", "", false});  // no window came
      // Gives up the remaining steps together, so the timeout is noted once.
      s.next = s.steps.size();
    }
    return;
  }
  ModalSeen seen{modal->windowTitle().toStdString(), "", false};
  if (auto* box = qobject_cast<QMessageBox*>(modal)) seen.text = box->text().toStdString();
  // Set before the hook and the click, as either may run an event loop in which the timer ticks
  // again.
  s.lastAnswered = modal;
  s.sinceStep.restart();
  QAbstractButton* button = nullptr;
  if (s.next < s.steps.size()) {
    const ModalStep& step = s.steps[s.next++];
    // The hook comes before the button search, so a button it enables is found.
    if (step.before) step.before(modal);
    button = buttonNamed(modal, step.button);
  }
  seen.pressed = button != nullptr;
  // Noted before the click, which may open and answer further windows before it returns; the order
  // would suffer.
  s.seen.push_back(seen);
  if (button) {
    button->click();
  } else {
    closeModal(modal);
  }
}

}  // namespace

ModalAnswerer::ModalAnswerer(std::vector<ModalStep> steps, int timeoutMs) : state_(std::make_shared<State>()) {
  state_->steps = std::move(steps);
  state_->timeoutMs = timeoutMs;
  state_->sinceStep.start();
  state_->timer = new QTimer(qApp);
  std::weak_ptr<State> weak = state_;
  QObject::connect(state_->timer, &QTimer::timeout, state_->timer, [weak] {
    if (auto s = weak.lock()) poll(*s);
  });
  state_->timer->start(20);
}

ModalAnswerer::~ModalAnswerer() {
  state_->timer->stop();
  state_->timer->deleteLater();
}

const std::vector<ModalSeen>& ModalAnswerer::seen() const { return state_->seen; }

bool ModalAnswerer::done() const {
  if (state_->seen.size() != state_->steps.size()) return false;
  for (const ModalSeen& s : state_->seen) {
    if (!s.pressed) return false;
  }
  return true;
}
