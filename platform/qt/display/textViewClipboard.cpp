// The clipboard and the window system's selection: copy, cut, paste and what the mouse marked.
#include "platform/qt/display/textView.h"

#include <QApplication>
#include <QClipboard>

#include "platform/qt/display/byteText.h"

// What the mouse marked becomes the window system's selection, for a middle click elsewhere.
void TextView::offerSelection() {
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard->supportsSelection() || !edit_.hasSelection()) return;
  const std::string bytes = edit_.text().slice(edit_.selectionStart(), edit_.selectionEnd() - edit_.selectionStart());
  clipboard->setText(textFromBytes(bytes.data(), bytes.size(), false), QClipboard::Selection);
}

void TextView::copy() {
  if (!edit_.hasSelection()) return;
  const std::string bytes = edit_.text().slice(edit_.selectionStart(), edit_.selectionEnd() - edit_.selectionStart());
  QApplication::clipboard()->setText(textFromBytes(bytes.data(), bytes.size(), false));
}

void TextView::cut() {
  if (!edit_.hasSelection()) return;
  copy();
  if (whileMemoryLasts([&] { edit_.replaceSelection({}); })) edited();
}

void TextView::paste() {
  const QString text = QApplication::clipboard()->text();
  if (!text.isEmpty()) insertClipboardText(text);
}

void TextView::insertClipboardText(const QString& text) {
  const bool pasted = whileMemoryLasts([&] {
    std::string bytes;
    appendBytesOfText(bytes, text.constData(), static_cast<std::size_t>(text.size()));
    bool afterCR = false;
    bytes.resize(toLineFeedsInPlace(bytes.data(), bytes.size(), afterCR, nullptr));
    edit_.replaceSelection(bytes);
  });
  if (pasted) edited();
}
