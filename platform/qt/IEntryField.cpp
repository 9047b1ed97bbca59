#include "platform/IEntryField.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

#include "platform/qt/display/byteText.h"
#include "platform/qt/native.h"
#include "platform/qt/window.h"

namespace {

// The limit counts bytes of the platform string, so a text the field takes always fits a buffer of
// that many characters, whatever characters it holds.
class ByteLimit : public QValidator {
 public:
  ByteLimit(unsigned long limit, QObject* parent) : QValidator(parent), limit(limit) {}
  State validate(QString& input, int&) const override {
    return bytesFromText(input).length() <= limit ? Acceptable : Invalid;
  }
  unsigned long limit;
};

QLineEdit* entryFieldOf(IWindow* dialog, unsigned long id) {
  QWidget* w = widgetOf(dialog);
  if (!w) return nullptr;
  for (QLineEdit* edit : w->findChildren<QLineEdit*>()) {
    if (edit->property("veldsparId").toULongLong() == id) return edit;
  }
  return nullptr;
}

IString cut(const IString& text, unsigned long limit) {
  return text.length() > limit ? IString(text.c_str(), limit) : text;
}

}  // namespace

struct IEntryField::Link {
  QObject guard;  // the control's destroyed signal reaches the wrapper only while this lives
};

IEntryField::IEntryField(unsigned long id, IWindow* dialog) : IWindow(id) {
  onUiThread([&] {
    QLineEdit* edit = entryFieldOf(dialog, id);
    if (!edit) return;
    // Not makeNativeWindow: the control stays its dialog's, and the wrapper must not delete it.
    auto* native = new NativeWindow{edit};
    link_ = new Link;
    QObject::connect(edit, &QObject::destroyed, &link_->guard, [native] { native->widget = nullptr; });
    setNative(native);
  });
}

IEntryField::~IEntryField() {
  NativeWindow* native = this->native();
  Link* link = link_;
  onUiThread([link] { delete link; });
  setNative(nullptr);  // so the window base leaves the control alone
  delete native;
}

IString IEntryField::text() const {
  return withWidget<QLineEdit>(this, [](QLineEdit* e) { return bytesFromText(e->text()); });
}

IEntryField& IEntryField::setText(const IString& text) {
  withWidget<QLineEdit>(this, [&text](QLineEdit* e) {
    const auto* limit = dynamic_cast<const ByteLimit*>(e->validator());
    const IString shown = limit ? cut(text, limit->limit) : text;
    e->setText(textFromBytes(shown.c_str(), shown.length(), false));
  });
  return *this;
}

IEntryField& IEntryField::setLimit(unsigned long limit) {
  withWidget<QLineEdit>(this, [limit](QLineEdit* e) {
    const IString now = cut(bytesFromText(e->text()), limit);
    delete e->validator();
    e->setValidator(new ByteLimit(limit, e));
    e->setMaxLength(static_cast<int>(std::min<unsigned long>(limit, 32767)));
    e->setText(textFromBytes(now.c_str(), now.length(), false));
  });
  return *this;
}
