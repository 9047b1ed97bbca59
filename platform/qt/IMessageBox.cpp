/*
 * Builds a modal Qt message box from a mask of style bits and returns the answer tied to the
 * button that closed it. The overloads for a resource and for an exception only fetch their text
 * and end in the one that takes a string. That one does its whole work on the user-interface
 * thread, so a worker that calls it waits until the user has answered.
 */
#include "platform/IMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/IFrameWindow.h"
#include "platform/IResourceLibrary.h"
#include "platform/qt/display/byteText.h"
#include "platform/qt/frameWidget.h"
#include "platform/qt/window.h"

namespace {

// The first bit that matches wins, so a style with both the error and the warning bit shows the
// error icon.
QMessageBox::Icon iconOf(unsigned long style) {
  if (style & IMessageBox::errorIcon) return QMessageBox::Critical;
  if (style & IMessageBox::warningIcon) return QMessageBox::Warning;
  if (style & IMessageBox::queryIcon) return QMessageBox::Question;
  if (style & IMessageBox::informationIcon) return QMessageBox::Information;
  return QMessageBox::NoIcon;
}

struct Button {
  QAbstractButton* button;
  IMessageBox::Response response;
};

// The buttons in the order of the style, each with the answer it gives.
std::vector<Button> addButtons(QMessageBox& box, unsigned long style) {
  if (style & IMessageBox::yesNoButton) {
    return {{box.addButton(QMessageBox::Yes), IMessageBox::yes}, {box.addButton(QMessageBox::No), IMessageBox::no}};
  }
  if (style & IMessageBox::enterCancelButton) {
    return {{box.addButton(QStringLiteral("Enter"), QMessageBox::AcceptRole), IMessageBox::enter},
            {box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole), IMessageBox::cancel}};
  }
  if (style & IMessageBox::okCancelButton) {
    return {{box.addButton(QMessageBox::Ok), IMessageBox::ok},
            {box.addButton(QMessageBox::Cancel), IMessageBox::cancel}};
  }
  // Reached when none of the other button bits is set, so the list has at least one entry and show
  // may index it.
  return {{box.addButton(QMessageBox::Ok), IMessageBox::ok}};
}

// The title bar text of the frame that holds the owner.
QString ownerTitle(const IWindow* owner) {
  const QWidget* w = widgetOf(owner);
  // Unescaped here because show escapes whichever title it uses; otherwise an owner's title would
  // be escaped twice.
  return w ? unescapeWindowTitle(w->window()->windowTitle()) : QString();
}

}  // namespace

IMessageBox::IMessageBox(IWindow* owner) : owner_(owner) {}

IMessageBox& IMessageBox::setTitle(const IString& title) {
  title_ = title;
  // A flag of its own, so that a title set to empty text stays empty and does not fall back to the
  // owner's.
  hasTitle_ = true;
  return *this;
}

IMessageBox& IMessageBox::setTitle(const IResourceId& title) {
  return setTitle(applicationResources().loadString(title.id));
}

IMessageBox::Response IMessageBox::show(const IString& text, unsigned long style) {
  return onUiThreadResult([&] {
    ensureQtApplication();
    QWidget* ownerWidget = widgetOf(owner_);
    QMessageBox box(ownerWidget ? ownerWidget->window() : nullptr);
    box.setWindowTitle(escapeWindowTitle(hasTitle_ ? textFromBytes(title_) : ownerTitle(owner_)));
    // Without this Qt guesses the format, and a text that looks like HTML would be shown as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(textFromBytes(text));
    box.setIcon(iconOf(style));
    const std::vector<Button> buttons = addButtons(box, style);
    // With yesNoButton and defButton2 the index is 1, the No button; a box with only OK stays at
    // 0.
    const std::size_t defaultIndex = (style & defButton2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(static_cast<QPushButton*>(buttons[defaultIndex].button));
    // A window-modal box blocks its parent window, so without an owner the box blocks the whole
    // application.
    box.setWindowModality((style & applicationModal) || !ownerWidget ? Qt::ApplicationModal : Qt::WindowModal);
    box.exec();
    for (const Button& b : buttons) {
      if (box.clickedButton() == b.button) return b.response;
    }
    return unknown;
  });
}

IMessageBox::Response IMessageBox::show(const IResourceId& text, unsigned long style) {
  return show(applicationResources().loadString(text.id), style);
}

IMessageBox::Response IMessageBox::show(const IException& exception) {
  return show(IString(exception.text()), okButton | errorIcon | applicationModal | moveable);
}
