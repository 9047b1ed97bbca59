#include "platform/qt/acceleratorKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "platform/qt/events.h"
#include "platform/qt/frameWidget.h"
#include "platform/qt/menuBarWidget.h"

namespace {

constexpr unsigned altCtrl = AcceleratorEntry::alt | AcceleratorEntry::ctrl;

// The character a key typed. With Ctrl the text is often a control code, so the key decides then;
// a letter key without text is lower case unless Shift is down.
unsigned typedCharacter(int qtKey, const QString& text, unsigned modifiers) {
  if (text.size() == 1 && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F) return text.at(0).unicode();
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
    return static_cast<unsigned>((modifiers & AcceleratorEntry::shift) ? qtKey : qtKey - Qt::Key_A + 'a');
  }
  if (qtKey >= 0x20 && qtKey < 0x7F) return static_cast<unsigned>(qtKey);
  return 0;
}

unsigned virtualKeyOf(int qtKey) {
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x10001 + static_cast<unsigned>(qtKey - Qt::Key_F1);
  return 0;
}

unsigned modifierBits(Qt::KeyboardModifiers m) {
  unsigned bits = AcceleratorEntry::none;
  if (m & Qt::AltModifier) bits |= AcceleratorEntry::alt;
  if (m & Qt::ControlModifier) bits |= AcceleratorEntry::ctrl;
  if (m & Qt::ShiftModifier) bits |= AcceleratorEntry::shift;
  return bits;
}

// The accelerator command of a key event for the frame that holds the receiver; 0 when none.
unsigned long commandOf(QObject* receiver, QKeyEvent* key, FrameWidget*& frame) {
  auto* widget = qobject_cast<QWidget*>(receiver);
  frame = widget ? frameOfWidget(widget) : nullptr;
  if (!frame || !frame->keys) return 0;
  return matchAccelerator(*frame->keys, key->key(), key->text(), modifierBits(key->modifiers()));
}

class AcceleratorFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    FrameWidget* frame = nullptr;
    const unsigned long command = commandOf(receiver, static_cast<QKeyEvent*>(event), frame);
    if (command == 0) return false;
    if (type == QEvent::ShortcutOverride) {
      event->accept();  // ahead of Qt's own shortcuts, the menu bar's mnemonics among them
      return true;
    }
    const MenuEntry* item = frame->menus ? frame->menus->find(command) : nullptr;
    if (item && !frame->menus->isAvailable(*item)) return true;
    // As when an item is chosen: the open pull-downs close before the command runs.
    while (QWidget* popup = QApplication::activePopupWidget()) {
      if (!popup->close()) break;
    }
    offerCommand(frame->frame, command, ICommandEvent::accelerator, false);
    return true;
  }
};

}  // namespace

unsigned long matchAccelerator(const AcceleratorTable& table, int qtKey, const QString& text, unsigned modifiers) {
  const unsigned character = typedCharacter(qtKey, text, modifiers);
  const unsigned virtualKey = virtualKeyOf(qtKey);
  for (std::size_t i = 0; i < table.count; ++i) {
    const AcceleratorEntry& e = table.entries[i];
    if (e.type == AcceleratorEntry::character) {
      if (character != 0 && e.key == character && (e.modifiers & altCtrl) == (modifiers & altCtrl)) return e.command;
    } else if (virtualKey != 0 && e.key == virtualKey && e.modifiers == modifiers) {
      return e.command;
    }
  }
  return 0;
}

void installAcceleratorKeys() {
  static AcceleratorFilter* filter = nullptr;
  if (filter) return;
  filter = new AcceleratorFilter(qApp);
  qApp->installEventFilter(filter);
}
