/*
 * Builds a dialog from its resource and runs it modally, with the widget work done through
 * onUiThread and withWidget. The constructor looks the resource up, makes the DialogWidget and
 * places one Qt control per resource entry, tagged with its id in the veldsparId property, by
 * which an entry field is found again. A button's click comes back as a queued offerCommand.
 * dismiss stores a code and ends the dialog, and showModally then returns that code.
 */
#include "platform/IDialogWindow.h"

#include <QFontMetrics>
#include <cstring>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/IException.h"
#include "platform/IResourceLibrary.h"
#include "platform/qt/display/byteText.h"
#include "platform/qt/dialogWidget.h"
#include "platform/qt/events.h"
#include "platform/qt/frameWidget.h"
#include "platform/qt/window.h"

namespace {

// Dialog units to pixels: a quarter of the average character width across, an eighth of the height down.
struct DialogUnits {
  int charWidth;
  int charHeight;
  // Multiplying first drops the fraction only once: with charWidth 7, 10 units give 70 / 4 = 17
  // pixels, where 7 / 4 taken first would give 10.
  int x(int units) const { return units * charWidth / 4; }
  int y(int units) const { return units * charHeight / 8; }
};

// "~" marks a mnemonic in the resource, "&" in Qt.
QString buttonText(const char* text) {
  QString qt = textFromBytes(text, std::strlen(text), false);
  // Doubled before the next line brings in ampersands of its own, which would otherwise be doubled
  // too: "~Save & exit" becomes "&Save && exit".
  qt.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return qt.replace(QLatin1Char('~'), QLatin1Char('&'));
}

QWidget* buildControl(const DialogControlResource& c, DialogWidget* dialog) {
  QWidget* control = nullptr;
  switch (c.kind) {
    case DialogControlKind::entryField:
      control = new QLineEdit(dialog);
      break;
    case DialogControlKind::staticText: {
      auto* label = new QLabel(textFromBytes(c.text, std::strlen(c.text), false), dialog);
      // Keeps QLabel from guessing at rich text, so markup characters in the resource show as
      // written.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment((c.align == DialogTextAlign::right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
      control = label;
      break;
    }
    case DialogControlKind::pushButton: {
      auto* button = new QPushButton(buttonText(c.text), dialog);
      button->setAutoDefault(false);  // no button is the default: Enter presses none
      const unsigned long id = c.id;
      // Posted, as a push button's command is: the press is over before the command runs.
      QObject::connect(
          button, &QPushButton::clicked, dialog,
          [dialog, id] { offerCommand(dialog->dialog, id, ICommandEvent::pushButton, false); }, Qt::QueuedConnection);
      control = button;
      break;
    }
  }
  control->setProperty("veldsparId", QVariant::fromValue<qulonglong>(c.id));
  control->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::NoFocus);
  return control;
}

}  // namespace

DialogWidget::DialogWidget(IDialogWindow* owner, QWidget* parent) : QDialog(parent), dialog(owner) {}

// The code is kept in result because done takes only an int, which can be narrower than unsigned
// long. It is stored first, as done ends the loop after which showModally reads it.
void DialogWidget::dismissWith(unsigned long code) {
  result = code;
  done(static_cast<int>(code));
}

IDialogWindow::IDialogWindow(unsigned long dialogResourceId, IWindow* parent, IWindow* owner)
    : IWindow(dialogResourceId) {
  const DialogResource* resource = applicationResources().dialog(dialogResourceId);
  // Thrown before any widget is made, so a missing resource leaves nothing to undo.
  if (!resource) throw IException("no dialog resource " + std::to_string(dialogResourceId));
  onUiThread([&] {
    ensureQtApplication();
    // The parent is preferred to the owner. When no widget comes of either, the dialog blocks the
    // whole application instead of one window.
    QWidget* above = widgetOf(parent ? parent : owner);
    auto* w = new DialogWidget(this, above ? above->window() : nullptr);
    setNative(makeNativeWindow(w));
    w->setProperty("veldsparId", QVariant::fromValue<qulonglong>(dialogResourceId));
    w->setWindowTitle(escapeWindowTitle(textFromBytes(resource->title, std::strlen(resource->title), false)));
    w->setWindowModality(above ? Qt::WindowModal : Qt::ApplicationModal);
    const QFontMetrics metrics(w->font());
    const DialogUnits units{metrics.averageCharWidth(), metrics.height()};
    // Tab order follows the resource: each tab stop is chained to the one before it and other
    // controls are passed over, so stops at entries 0, 2 and 5 give the chain 0, 2, 5.
    QWidget* previousStop = nullptr;
    for (std::size_t i = 0; i < resource->count; ++i) {
      const DialogControlResource& c = resource->controls[i];
      QWidget* control = buildControl(c, w);
      control->setGeometry(units.x(c.x), units.y(c.y), units.x(c.width), units.y(c.height));
      if (c.tabStop) {
        if (previousStop) QWidget::setTabOrder(previousStop, control);
        previousStop = control;
      }
    }
    w->setFixedSize(units.x(resource->width), units.y(resource->height));
  });
}

IDialogWindow::~IDialogWindow() = default;

unsigned long IDialogWindow::showModally() {
  return withWidget<DialogWidget>(this, [](DialogWidget* w) {
    // Clears the code of an earlier run, so a dialog closed without dismissWith returns 0.
    w->result = 0;
    // exec runs an event loop of its own, in which the queued button commands are delivered.
    w->exec();
    return w->result;
  });
}

IDialogWindow& IDialogWindow::dismiss(unsigned long result) {
  withWidget<DialogWidget>(this, [result](DialogWidget* w) { w->dismissWith(result); });
  return *this;
}

unsigned long IDialogWindow::result() const {
  return withWidget<DialogWidget>(this, [](DialogWidget* w) { return w->result; });
}

IString IDialogWindow::titleBarText() const {
  return withWidget<DialogWidget>(this,
                                  [](DialogWidget* w) { return bytesFromText(unescapeWindowTitle(w->windowTitle())); });
}
