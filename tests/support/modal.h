// Answers modal message boxes and dialogs as a user would: a timer looks for the active modal window,
// notes its title and text, and presses a button of it by its text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

struct ModalStep {
  std::string button;                      // the button's text without its mnemonic "&": "Yes", "Enter"
  std::function<void(QWidget*)> before{};  // runs on the modal window first (fill in fields, say)
};

// What one answered window showed.
struct ModalSeen {
  std::string title;
  std::string text;  // a message box's text; empty for other windows
  bool pressed;      // the named button was there and was pressed
};

// Armed when constructed: answers the next modal windows, one step each, in order, while it lives.
// Each step waits for its window at most timeoutMs. A window without the step's button, or one that
// comes after the last step, is noted as not pressed and closed, so no test hangs on it.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::vector<ModalStep> steps, int timeoutMs = 10000);
  explicit ModalAnswerer(const std::string& button, int timeoutMs = 10000)
      : ModalAnswerer(std::vector<ModalStep>{{button}}, timeoutMs) {}
  ~ModalAnswerer();
  ModalAnswerer(const ModalAnswerer&) = delete;
  ModalAnswerer& operator=(const ModalAnswerer&) = delete;

  // The windows answered so far, in order.
  const std::vector<ModalSeen>& seen() const;
  // Every step found its window and pressed its button.
  bool done() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};
